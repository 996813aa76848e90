/*
 * Turns the query of the page's address into PageOptions, refusing values outside the accepted
 * forms with a message that quotes them. ParsePageQuery cuts the query at each "&", splits a part
 * at its first "=", undoes the escapes of both halves and only then checks the value by the rule
 * for its name. The first bad part ends the reading.
 */
#include "app/web/PageOptions.h"

#include "app/cli/NumberParse.h"

#include <algorithm>
#include <optional>

namespace app {

namespace {

constexpr std::size_t kLongestStoreName = 64;
constexpr std::size_t kLongestFrom = 256;
constexpr double kMinDt = 0.001, kMaxDt = 1.0;
constexpr int64_t kMostFrames = 86400000;

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A query part with its escapes undone: "%2D" is "-" and "+" a space; none when an escape is cut
// short or not hexadecimal.
std::optional<std::string> Decoded(std::string_view text) {
    // Escapes are undone byte by byte, so a UTF-8 letter written as several escapes comes out as
    // its several bytes.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] != '%') {
            out += text[i];
        } else {
            // Both digits must lie inside the text: in "%2D" 0 + 2 < 3 holds, in "%2" 2 < 2 does
            // not. A bad first digit makes `lo` -1 too, so one test below covers both.
            const int hi = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
            const int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
            if (lo < 0)
                return std::nullopt;
            // "%2D" gives 2 * 16 + 13 = 45, the code of "-".
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
    }
    return out;
}

// An empty value is on, so "?autopilot" and "?autopilot=" mean the same. Case counts: "True" is
// neither on nor off.
std::optional<bool> Flag(const std::string& value) {
    if (value.empty() || value == "1" || value == "true" || value == "yes")
        return true;
    if (value == "0" || value == "false" || value == "no")
        return false;
    return std::nullopt;
}

// The name becomes part of the store's file path, so "/" and "." must stay out of it.
bool StoreName(const std::string& name) {
    return !name.empty() && name.size() <= kLongestStoreName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

// A path on the page's own site: it starts with one "/", holds letters, digits and "/._-" only
// and never steps up, so a link cannot make the page fetch from elsewhere.
bool SitePath(const std::string& p) {
    // The length test comes first so that p[1] exists. A browser reads "//host/x" as a path on
    // another host, hence the test for a second "/". Two dots in a row are refused anywhere, even
    // in "/a..b".
    if (p.size() < 2 || p.size() > kLongestFrom || p[0] != '/' || p[1] == '/' ||
        p.find("..") != std::string::npos)
        return false;
    return std::all_of(p.begin(), p.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '.' || c == '_' || c == '-';
    });
}

} // namespace

bool ParsePageQuery(std::string_view search, PageOptions& options, std::string& error) {
    if (!search.empty() && search.front() == '?')
        search.remove_prefix(1);
    // Filled apart from `options`, which therefore keeps its old values when a later part fails.
    PageOptions o;
    while (!search.empty()) {
        const std::size_t amp = search.find('&');
        const std::string_view part = search.substr(0, amp);
        // Without another "&" the rest becomes empty and ends the loop; "seed=7&store=test" leaves
        // "store=test" for the next round.
        search = amp == std::string_view::npos ? std::string_view() : search.substr(amp + 1);
        if (part.empty())
            continue;
        // Split before decoding, so an escaped "=" or "&" stays part of the name or value it
        // stands in.
        const std::size_t eq = part.find('=');
        const auto name = Decoded(part.substr(0, eq));
        const auto value =
            Decoded(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
        // This holds for unknown parameters too: a broken escape in one fails the whole query.
        if (!name || !value) {
            error = "the page's address has a broken escape in \"" + std::string(part) + "\"";
            return false;
        }
        if (*name == "autopilot" || *name == "ads-demo") {
            const auto on = Flag(*value);
            if (!on) {
                error = *name + " is on or off (1 or 0), not \"" + *value + "\"";
                return false;
            }
            (*name == "autopilot" ? o.autopilot : o.adsDemo) = *on;
        } else if (*name == "seed") {
            if (!ParseUint64(*value, o.seed)) {
                error = "seed needs a whole number, not \"" + *value + "\"";
                return false;
            }
        } else if (*name == "store") {
            if (!StoreName(*value)) {
                error = "store needs a name of 1 to 64 letters, digits, '-' or '_', not \"" +
                        *value + "\"";
                return false;
            }
            o.store = *value;
        } else if (*name == "dt") {
            double d = 0;
            // Written as a negated range so that a NaN, which fails both comparisons, is refused
            // as well.
            if (!ParseDouble(*value, d) || !(d >= kMinDt && d <= kMaxDt)) {
                error = "dt needs a frame time from 0.001 to 1 second, not \"" + *value + "\"";
                return false;
            }
            o.dt = d;
        } else if (*name == "frames") {
            // 0 is accepted and holds play before its first step; the default -1, for no limit,
            // cannot be asked for.
            if (!ParseInt64(*value, o.frames) || o.frames < 0 || o.frames > kMostFrames) {
                error =
                    "frames needs a number of frames from 0 to 86400000, not \"" + *value + "\"";
                return false;
            }
        } else if (*name == "from") {
            if (!SitePath(*value)) {
                error = "from needs a path of this site (\"/saves/full.sqlite3\"), not \"" +
                        *value + "\"";
                return false;
            }
            o.from = *value;
        }
    }
    // Unknown names have fallen through unread, and of a repeated parameter the last value stands.
    options = std::move(o);
    return true;
}

} // namespace app
