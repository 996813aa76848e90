#pragma once

#include "support/TempAssets.h"

#include "app/headless/GameSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace testing_support {

// A private folder under the temp directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("beantobar-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// The real game loaded from `assetRoot` (the packaged assets by default); the store is kept in
// memory when `savePath` is empty. Nothing has run yet but the scene's wake-up: the world is
// built by the first frame.
inline std::unique_ptr<app::GameSession>
StartSession(const std::filesystem::path& savePath = {},
             const std::filesystem::path& assetRoot = GameAssets()) {
    app::SessionOptions options;
    options.savePath = savePath;
    options.assetRoot = assetRoot;
    std::string error;
    auto session = app::GameSession::Create(options, error);
    EXPECT_NE(session, nullptr) << error;
    return session;
}

constexpr float kFrame = 1.0f / 60.0f;

} // namespace testing_support
