#pragma once

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"

#include <spdlog/spdlog.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// A private folder for this process, memory-backed when the machine has it, so the disk's syncs
// do not set the pace; emptied first.
inline std::filesystem::path PrivateFolder(const std::string& what) {
    namespace fs = std::filesystem;
    const fs::path dir =
        (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("beantobar-" + what + "-fuzz-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Readers write their caches beside what they read: the resource root becomes a private copy of
// the game's JSON assets (or an empty folder), never the source tree, and is removed at exit.
inline void UseAPrivateAssetRoot(const std::string& what, bool withTheGamesJson) {
    namespace fs = std::filesystem;
    const fs::path copy = PrivateFolder(what);
    const fs::path from = BEANTOBAR_ASSET_DIR;
    if (withTheGamesJson)
        for (auto& e : fs::recursive_directory_iterator(from))
            if (e.path().extension() == ".json") {
                const fs::path to = copy / fs::relative(e.path(), from);
                fs::create_directories(to.parent_path());
                fs::copy_file(e.path(), to);
            }
    engine::Resources::SetRoot(copy);
    std::atexit([] { fs::remove_all(engine::Resources::Root()); });
}

} // namespace fuzzing
