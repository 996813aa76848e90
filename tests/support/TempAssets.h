#pragma once

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace testing_support {

// A private asset folder for one test: files are written on request, the resource root points
// at it while the object lives, and the caches are cleared on both ends.
class TempAssets {
public:
    TempAssets() : previous_(engine::Resources::Root()) {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("beantobar-assets-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        engine::Resources::SetRoot(dir_);
        engine::Templates::ClearCache();
    }
    ~TempAssets() {
        engine::Resources::SetRoot(previous_);
        engine::Templates::ClearCache();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    // Writes `text` at the relative file path (with its extension), creating folders.
    void Write(const std::string& relative, const std::string& text) const {
        const auto path = dir_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// The packaged assets of the game itself.
inline std::filesystem::path GameAssets() {
    return BEANTOBAR_ASSET_DIR;
}

} // namespace testing_support
