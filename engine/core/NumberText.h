#pragma once

#include <charconv>

namespace engine {

// Floating-point numbers to and from text, exactly as the desktop's standard library writes and
// reads them with std::to_chars and std::from_chars, on every platform the game is built for
// (the browser's library has only the integer ones). The texts are what the prefs tool prints
// and what the tables and the command line are read with, so a number means the same in a
// browser as on the desktop, digit for digit.
//
// Reading takes what from_chars takes: an optional "-", then digits with an optional point and
// exponent, or "inf", "infinity", "nan" and "nan(...)", in any case; never a space, a "+" or
// hexadecimal (of "0x1p3" it reads the 0). The point is always ".", whatever the locale. A
// number too large for the type, or one with a nonzero digit that comes out as zero, is
// result_out_of_range with `value` untouched and the end of the number in ptr.
std::from_chars_result FromChars(const char* first, const char* last, float& value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);

// The shortest text that reads back as the same float ("0.1", "1e+10", "123456792", "-0",
// "inf", "nan"), fixed or scientific, whichever is shorter (fixed on a tie); value_too_large
// with ptr at `last` when it does not fit.
std::to_chars_result ToChars(char* first, char* last, float value);

} // namespace engine
