#pragma once

// The real game world for a benchmark: the packaged assets, a fresh temporary store with the
// values `prepare` writes before the world is built, and the first frames run.

#include "app/headless/GameSession.h"
#include "game/boot/GameBoot.h"

#include "engine/log/Log.h"
#include "engine/prefs/PrefStore.h"

#include <functional>
#include <memory>
#include <string>

namespace bench_support {

inline std::unique_ptr<app::GameSession>
BootWorld(const std::function<void(engine::PrefStore&)>& prepare = {}) {
    engine::Log::SetConsole(false);
    app::SessionOptions options;
    options.assetRoot = game::DefaultAssetRoot("");
    std::string error;
    auto session = app::GameSession::Create(options, error);
    if (!session)
        return session;
    if (prepare)
        prepare(session->store());
    for (int i = 0; i < 3; ++i)
        session->Step(1.0f / 60);
    return session;
}

} // namespace bench_support
