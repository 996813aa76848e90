/*
 * Parses numbers with from_chars-style calls and accepts one only when it uses up the whole text.
 */
#include "app/cli/NumberParse.h"

#include "engine/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace app {

namespace {
template <class T> bool Whole(std::string_view text, T& out) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = [&] {
        if constexpr (std::is_floating_point_v<T>)
            return engine::FromChars(text.data(), end, out);
        else
            return std::from_chars(text.data(), end, out);
    }();
    // "12x" parses as 12 but stops before the end, so the stopping point is checked as well as the
    // error.
    return ec == std::errc() && ptr == end;
}
} // namespace

bool ParseInt64(std::string_view text, int64_t& out) {
    return Whole(text, out);
}
bool ParseUint64(std::string_view text, uint64_t& out) {
    return Whole(text, out);
}

bool ParseDouble(std::string_view text, double& out) {
    // Only this parser drops a leading plus; the integer ones refuse "+5".
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return Whole(text, out) && std::isfinite(out);
}

} // namespace app
