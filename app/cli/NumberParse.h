#pragma once

#include <cstdint>
#include <string_view>

namespace app {

// Strict, locale-free parsing: the whole text must be the number, nothing before or after.
bool ParseInt64(std::string_view text, int64_t& out);
bool ParseUint64(std::string_view text, uint64_t& out);
bool ParseDouble(std::string_view text, double& out);

} // namespace app
