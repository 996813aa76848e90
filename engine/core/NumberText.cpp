#include "engine/core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace engine {

namespace {

// The neutral numeric rules, whatever the player's language: a point, never a comma.
locale_t NeutralNumbers() {
    static const locale_t neutral = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return neutral;
}

float ReadNumber(const char* text, char** end, float) {
    return strtof_l(text, end, NeutralNumbers());
}
double ReadNumber(const char* text, char** end, double) {
    return strtod_l(text, end, NeutralNumbers());
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class T> std::from_chars_result Read(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    if (p == last)
        return {first, std::errc::invalid_argument};
    // The C reader also skips spaces, takes a "+" and reads hexadecimal; the standard one does
    // none of that, so neither does this.
    const char c = *p;
    const bool word = c == 'i' || c == 'I' || c == 'n' || c == 'N';
    if (!IsDigit(c) && c != '.' && !word)
        return {first, std::errc::invalid_argument};
    if (c == '0' && p + 1 != last && (p[1] == 'x' || p[1] == 'X')) {
        value = p == first ? T(0) : -T(0);
        return {p + 1, std::errc()};
    }
    // The C reader wants its text to end in a zero byte.
    char small[64];
    std::string large;
    const std::size_t length = static_cast<std::size_t>(last - first);
    const char* text = small;
    if (length < sizeof small) {
        std::memcpy(small, first, length);
        small[length] = '\0';
    } else {
        large.assign(first, last);
        text = large.c_str();
    }
    char* end = nullptr;
    const T read = ReadNumber(text, &end, T());
    const std::ptrdiff_t used = end - text;
    if (used == 0)
        return {first, std::errc::invalid_argument};
    const char* stop = first + used;
    if (!word) {
        const bool tooLarge = std::isinf(read);
        // A number with a nonzero digit that rounds to zero is too small for the type.
        const bool tooSmall =
            read == T(0) &&
            std::any_of(p, std::find_if(p, stop, [](char d) { return d == 'e' || d == 'E'; }),
                        [](char d) { return d >= '1' && d <= '9'; });
        if (tooLarge || tooSmall)
            return {stop, std::errc::result_out_of_range};
    }
    // A NaN's payload ("nan(123)") is not kept: every NaN read is the plain one, with the sign
    // its text has (which not every C library's reader gives it).
    value = std::isnan(read)
                ? std::copysign(std::numeric_limits<T>::quiet_NaN(), p == first ? 1 : -1)
                : read;
    return {stop, std::errc()};
}

// A positive, finite float's exact value in decimal: all its significant digits, and the power
// of ten of the first (the value is d.ddd... x 10^exponent). A float has at most 112 of them.
struct ExactDecimal {
    std::string digits;
    int exponent = 0;
};

ExactDecimal ExactDigits(float value) {
    char text[160];
    // Printing is exact for as many digits as are asked for; the point may be a comma in some
    // languages, so only the digits and the exponent are read back.
    std::snprintf(text, sizeof text, "%.120e", static_cast<double>(value));
    ExactDecimal d;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (IsDigit(*p))
            d.digits += *p;
    d.exponent = std::atoi(p + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Adds one to a string of decimal digits; a carry out of the first digit makes "10...0", one
// digit longer.
std::string PlusOne(std::string digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return digits;
        }
        *it = '0';
    }
    return digits.insert(0, 1, '1');
}

std::string Scientific(const std::string& digits, int exponent) {
    std::string s(1, digits[0]);
    if (digits.size() > 1)
        s.append(1, '.').append(digits, 1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return s.append(e);
}

bool ReadsBackAs(const std::string& digits, int exponent, float value) {
    const std::string text = Scientific(digits, exponent);
    float back = 0.0f;
    const auto [end, ec] = Read(text.data(), text.data() + text.size(), back);
    return ec == std::errc() && back == value;
}

// The fewest significant digits that read back as `value` (positive and finite), and their
// exponent. Of two candidates of that length the nearer wins, an exact tie going to the even
// one.
ExactDecimal Shortest(float value) {
    const ExactDecimal exact = ExactDigits(value);
    for (std::size_t n = 1;; ++n) {
        if (n >= exact.digits.size())
            return exact;
        ExactDecimal down{exact.digits.substr(0, n), exact.exponent};
        ExactDecimal up{PlusOne(down.digits), exact.exponent};
        if (up.digits.size() > n) {
            up.digits.pop_back();
            ++up.exponent;
        }
        // Past the n digits kept: above, below or exactly at the half-way point to the next.
        const std::string rest = exact.digits.substr(n);
        const int vsHalf = rest[0] != '5' ? (rest[0] > '5' ? 1 : -1) : (rest.size() > 1 ? 1 : 0);
        const bool upFirst = vsHalf > 0 || (vsHalf == 0 && (down.digits.back() - '0') % 2 == 1);
        const ExactDecimal& nearer = upFirst ? up : down;
        const ExactDecimal& farther = upFirst ? down : up;
        if (ReadsBackAs(nearer.digits, nearer.exponent, value))
            return nearer;
        if (ReadsBackAs(farther.digits, farther.exponent, value))
            return farther;
    }
}

std::string ShortestText(float value) {
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    std::string text = std::signbit(value) ? "-" : "";
    if (std::isinf(value))
        return text.append("inf");
    if (value == 0.0f)
        return text.append("0");
    const float magnitude = std::fabs(value);
    const ExactDecimal d = Shortest(magnitude);
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    const int exponentDigits = std::abs(e) >= 100 ? 3 : 2;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    const int fixedLength = e >= n - 1 ? e + 1 : (e >= 0 ? n + 1 : n + 1 - e);
    if (fixedLength > scientificLength)
        return text.append(Scientific(d.digits, e));
    if (e >= n - 1) {
        // A whole number in fixed notation is written out exactly, as printf writes it: of the
        // texts of that length, the exact one is nearest.
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude));
        return text.append(whole);
    }
    if (e >= 0)
        return text.append(d.digits, 0, e + 1).append(1, '.').append(d.digits, e + 1);
    return text.append("0.").append(-e - 1, '0').append(d.digits);
}

} // namespace

std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return Read(first, last, value);
}

std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}

std::to_chars_result ToChars(char* first, char* last, float value) {
    const std::string text = ShortestText(value);
    if (last - first < static_cast<std::ptrdiff_t>(text.size()))
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

} // namespace engine
