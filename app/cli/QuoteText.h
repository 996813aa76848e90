#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// How much of a text a message quotes, in characters.
constexpr std::size_t kQuotedCharacters = 80;

// A text from outside (a line of an input script, a word of the command line) as a message
// quotes it to the terminal: in double quotes, cut after its first 80 characters ("..." after
// the closing quote says so), and with every byte a terminal would act on written out instead
// (control bytes and DEL as \t, \n, \r or \xNN, and bytes that are no UTF-8 as \xNN; a quote
// and a backslash get a backslash), so a quoted line can neither flood the terminal nor steer it.
std::string QuoteText(std::string_view text);

// Appends the backslash form of a backslash, a tab, a line break or a carriage return, and says
// whether `c` was one of them: the escapes every text this program prints shares.
bool AppendEscape(char c, std::string& out);

} // namespace app
