#include "app/cli/QuoteText.h"

#include <fmt/format.h>

namespace app {

namespace {

// The length of the UTF-8 sequence that starts at `i`, or 0 when the bytes there are not one
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate). The C1
// controls (U+0080 to U+009F) count as no character: some terminals act on them.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t n = 0;
    char32_t cp = 0;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, cp = b & 0x07;
    else
        return 0;
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF || (cp >= 0x80 && cp <= 0x9F))
        return 0;
    return n;
}

} // namespace

bool AppendEscape(char c, std::string& out) {
    switch (c) {
    case '\\':
        out += "\\\\";
        return true;
    case '\t':
        out += "\\t";
        return true;
    case '\n':
        out += "\\n";
        return true;
    case '\r':
        out += "\\r";
        return true;
    default:
        return false;
    }
}

std::string QuoteText(std::string_view text) {
    std::string out = "\"";
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < text.size() && characters < kQuotedCharacters; ++characters) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b >= 0x80) {
            if (const std::size_t n = Utf8Length(text, i)) {
                out.append(text.substr(i, n));
                i += n;
            } else {
                out += fmt::format("\\x{:02x}", b);
                ++i;
            }
            continue;
        }
        ++i;
        if (AppendEscape(static_cast<char>(b), out))
            continue;
        if (b == '"')
            out += "\\\"";
        else if (b < 0x20 || b == 0x7F)
            out += fmt::format("\\x{:02x}", b);
        else
            out += static_cast<char>(b);
    }
    out += '"';
    if (i < text.size())
        out += "...";
    return out;
}

} // namespace app
