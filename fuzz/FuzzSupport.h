#pragma once

#include "engine/log/Log.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

// Once per process: the log is silenced (a fuzzer feeds mostly broken input, and every error
// line would cost more than the read it reports).
inline void QuietLog() {
    static const bool quiet = [] {
        engine::Log::SetConsole(false);
        engine::Log::Logger().set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzzing
