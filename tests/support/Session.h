#pragma once

#include "support/TempAssets.h"
#include "support/TempDir.h"

#include "app/headless/GameSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace testing_support {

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

// Runs the session for about `seconds` of 60 Hz frames.
inline void RunFor(app::GameSession& session, float seconds) {
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int f = 0; f < frames; ++f)
        session.Step(kFrame);
}

// Runs frames until `done` holds, at most `limitSeconds`; whether it came true.
template <class Pred> bool RunUntil(app::GameSession& session, Pred done, float limitSeconds) {
    for (int f = 0; f < static_cast<int>(limitSeconds * 60); ++f) {
        if (done())
            return true;
        session.Step(kFrame);
    }
    return done();
}

} // namespace testing_support
