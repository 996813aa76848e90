#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

// A private folder under the temp directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("beantobar-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        Made().push_back(dir_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_; }

    // Every folder this process made, gone or not. A store still open when its folder is removed
    // writes itself again on closing (it never loses what it holds), so a folder can come back
    // after its TempDir has gone: the test program looks at the end of the run (TestMain.cpp).
    static std::vector<std::filesystem::path>& Made() {
        static std::vector<std::filesystem::path> made;
        return made;
    }

private:
    std::filesystem::path dir_;
};

} // namespace testing_support
