#pragma once

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

// A private asset folder for one test: files are written on request, the resource root points
// at it while the object lives, and the caches are cleared on both ends.
class TempAssets {
public:
    TempAssets() : previous_(engine::Resources::Root()) {
        engine::Resources::SetRoot(dir_.path());
        engine::Templates::ClearCache();
    }
    ~TempAssets() {
        engine::Resources::SetRoot(previous_);
        engine::Templates::ClearCache();
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    // Writes `text` at the relative file path (with its extension), creating folders.
    void Write(const std::string& relative, const std::string& text) const {
        const auto path = dir_.path() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    std::filesystem::path previous_;
    TempDir dir_;
};

// The packaged assets of the game itself.
inline std::filesystem::path GameAssets() {
    return BEANTOBAR_ASSET_DIR;
}

// A copy of the packaged assets under `to`, without the parsed templates that runs leave beside
// them (other test processes may be writing those while the copy is made).
inline void CopyGameAssets(const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    const fs::path from = GameAssets();
    for (auto& e : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(e.path(), from);
        const std::string name = e.path().filename().string();
        if (e.is_directory())
            fs::create_directories(target);
        else if (e.path().extension() != ".cache" && name.find(".cache.part-") == std::string::npos)
            fs::copy_file(e.path(), target, fs::copy_options::overwrite_existing);
    }
}

} // namespace testing_support
