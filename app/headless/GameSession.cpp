#include "app/headless/GameSession.h"

#include "game/boot/GameBoot.h"
#include "game/boot/GameStateMgr.h"
#include "game/boot/Launch.h"
#include "game/boot/StateDump.h"
#include "game/core/LocalSave.h"
#include "game/core/Singleton.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplatePrefetch.h"
#include "engine/core/Random.h"
#include "engine/nav/NavTileCache.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

namespace app {

std::unique_ptr<GameSession> GameSession::Create(const SessionOptions& options,
                                                 std::string& error) {
    engine::AssetErrors::Clear();
    std::unique_ptr<GameSession> session(new GameSession());
    if (!options.assetRoot.empty() && options.assetRoot != engine::Resources::Root()) {
        engine::Resources::SetRoot(options.assetRoot);
        engine::Templates::ClearCache();
    }
    game::RegisterGameComponents();
    // The templates are read ahead from here on, while the store opens and the world is built.
    engine::TemplatePrefetch::Start(game::TemplatesOfStartUp());
    if (options.savePath.empty()) {
        session->store_ = engine::PrefStore::InMemory();
    } else {
        engine::PrefStore::OpenOptions storeOptions;
        storeOptions.expectedKind = &game::LocalSave::ExpectedKind;
        storeOptions.keyFamily = &game::LocalSave::KeyFamily;
        auto opened = engine::PrefStore::Open(options.savePath, storeOptions);
        if (!opened) {
            error = opened.error;
            return nullptr;
        }
        session->store_ = std::move(opened.store);
    }
    session->store_->AttachTo(session->engine_);
    game::LocalSave::SetStore(session->store_.get());

    engine::Random::InitState(options.seed);
    engine::UIScreen::SetSize(options.screenWidth, options.screenHeight);
    engine::EventSystem::Reset();
    if (!game::LoadMainScene()) {
        error = "the game's scene can't be loaded from " + engine::Resources::Root().string();
        return nullptr;
    }
    return session;
}

GameSession::~GameSession() {
    engine::TemplatePrefetch::Stop();
    if (store_)
        store_->Commit();
    // The scene goes first so its components still find the managers when they are torn down;
    // then the managers, so the next session in this process starts from nothing.
    for (auto& root : engine_.roots())
        engine_.Destroy(root.get());
    engine_.FlushDestroyed();
    game::ResetAllSingletons();
    game::LocalSave::SetStore(nullptr);
    engine::EventSystem::Reset();
}

void GameSession::Finish() {
    engine::TemplatePrefetch::Stop();
    engine::NavTileCache::Save();
    if (!store_)
        return;
    store_->Commit();
    game::LocalSave::SetStore(nullptr);
    store_.reset();
}

void GameSession::Step(float dt) {
    engine_.Step(dt);
    if (!playStart_ && InPlay())
        playStart_ = engine_.time().time;
}

std::optional<double> GameSession::PlayTime() const {
    if (!playStart_)
        return std::nullopt;
    return engine_.time().time - *playStart_;
}

nlohmann::json GameSession::Dump() const {
    return game::DumpState(engine_, store_.get());
}

std::string GameSession::StateName() const {
    return game::GameStateMgr::Exists() ? game::ToString(game::GameStateMgr::Instance().curState)
                                        : "None";
}

bool GameSession::InPlay() const {
    return game::GameStateMgr::Exists() &&
           game::GameStateMgr::Instance().curState == game::GameState::Battle;
}

std::string GameSession::BrokenAsset() {
    const engine::AssetError* e = engine::AssetErrors::First();
    return e ? ": " + e->Text() : std::string();
}

std::string GameSession::FailedStartupStep() const {
    auto* launch = game::Launch::InstanceOrNull();
    return launch ? launch->failedStep() : std::string();
}

} // namespace app
