// A store file of any bytes, opened and read as the game does at start-up. It opens (possibly
// empty, with the damaged file moved aside) or fails with a message; every key it then holds
// reads back as the kind it reports.
#include "fuzz/FuzzSupport.h"

#include "engine/prefs/PrefStore.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <variant>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::QuietLog();
    // One folder per process, emptied before each input: a damaged file is moved aside there.
    // Memory-backed when the machine has it, so the disk's syncs do not set the pace.
    static const fs::path dir =
        (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
        ("beantobar-store-fuzz-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.sqlite3";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    {
        auto opened = engine::PrefStore::Open(file);
        if (!opened) {
            if (opened.error.empty())
                std::abort();
        } else {
            const engine::PrefStore& store = *opened.store;
            for (const std::string& key : store.Keys()) {
                const engine::PrefValue* value = store.Find(key);
                if (!value || store.Kind(key) != engine::KindOf(*value))
                    std::abort();
                if (std::holds_alternative<std::string>(*value))
                    (void)store.GetString(key);
                else if (std::holds_alternative<float>(*value))
                    (void)store.GetFloat(key);
                else
                    (void)store.GetInt(key);
            }
        }
    }
    fs::remove_all(dir);
    return 0;
}
