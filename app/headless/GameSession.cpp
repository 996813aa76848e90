#include "app/headless/GameSession.h"

#include "app/headless/BusinessAlone.h"

#include "game/boot/AwayMgr.h"
#include "game/boot/GameBoot.h"
#include "game/boot/GameStateMgr.h"
#include "game/boot/Launch.h"
#include "game/boot/StateDump.h"
#include "game/core/LocalSave.h"
#include "game/core/Singleton.h"
#include "game/core/StartOver.h"

#include "engine/assets/AssetError.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/assets/TemplatePrefetch.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/log/Log.h"
#include "engine/nav/NavTileCache.h"
#include "engine/platform/WallClock.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

namespace app {

std::unique_ptr<GameSession> GameSession::Create(const SessionOptions& options,
                                                 std::string& error) {
    engine::AssetErrors::Clear();
    game::StartOver::Clear();
    if (!options.unattended)
        engine::Log::HoldConsole();
    if (!options.assetRoot.empty() && options.assetRoot != engine::Resources::Root()) {
        engine::Resources::SetRoot(options.assetRoot);
        engine::Templates::ClearCache();
    }
    game::RegisterGameComponents();
    // The templates are read ahead from here on, while the store opens and the world is built.
    engine::TemplatePrefetch::Start(game::TemplatesOfStartUp());
    std::unique_ptr<engine::PrefStore> store;
    if (options.savePath.empty()) {
        store = engine::PrefStore::InMemory();
    } else {
        engine::PrefStore::OpenOptions storeOptions;
        storeOptions.expectedKind = &game::LocalSave::ExpectedKind;
        storeOptions.keyFamily = &game::LocalSave::KeyFamily;
        auto opened = engine::PrefStore::Open(options.savePath, storeOptions);
        if (!opened) {
            error = opened.error;
            // No session will stop the read-ahead: it must not outlive the templates it fills.
            engine::TemplatePrefetch::Stop();
            engine::Log::ReleaseConsole(false);
            return nullptr;
        }
        store = std::move(opened.store);
    }

    // What the time away is worth is measured before this session's world exists: the copy of
    // the business that is run for it needs the game's managers to itself.
    game::AwayTime away;
    std::optional<game::BusinessAlone> alone;
    const int64_t now = engine::WallClock::Now();
    if (!options.unattended) {
        game::LocalSave::SetStore(store.get());
        const game::AwaySettings& settings = game::AwaySettings::Get();
        away = game::AwayMgr::Measure(game::AwayMgr::LastSeen(), now, settings, options.away);
        if (away.kind == game::AwayTime::Kind::Paid && game::AwayMgr::Staffed()) {
            alone = MeasureBusinessAlone(*store, options, settings);
            engine::TemplatePrefetch::Start(game::TemplatesOfStartUp());
        }
    }

    std::unique_ptr<GameSession> session(new GameSession());
    session->options_ = options;
    session->holdingConsole_ = !options.unattended;
    session->store_ = std::move(store);
    session->store_->AttachTo(session->engine_);
    game::LocalSave::SetStore(session->store_.get());
    if (!options.unattended)
        game::AwayMgr::Instance().Arm(away, alone, now);

    engine::Random::InitState(options.seed);
    engine::UIScreen::SetSize(options.screenWidth, options.screenHeight);
    engine::EventSystem::Reset();
    if (!game::LoadMainScene()) {
        error = "the game's scene can't be loaded from " + engine::Resources::Root().string();
        session->ReleaseConsole(false);
        return nullptr;
    }
    return session;
}

bool GameSession::StartOverAsked() const {
    return game::StartOver::Requested();
}

std::unique_ptr<GameSession> GameSession::Rebuild(std::unique_ptr<GameSession> old,
                                                  std::string& error) {
    SessionOptions options = old->options_;
    options.away.reset();
    old->Finish();
    old.reset();
    // What the old world still had playing ends with it; the new one starts its own music.
    engine::audio::Audio::StopAll();
    return Create(options, error);
}

void GameSession::ReleaseConsole(bool show) {
    if (!holdingConsole_)
        return;
    holdingConsole_ = false;
    engine::Log::ReleaseConsole(show);
}

GameSession::~GameSession() {
    ReleaseConsole(true);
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

// Leaves `store_` null, so store() must not be called afterwards; the destructor tests for this
// and skips its own commit.
void GameSession::Finish() {
    engine::TemplatePrefetch::Stop();
    engine::NavTileCache::Save();
    if (!store_)
        return;
    // The time of play stays as the last frame stored it: a window that was sent away and is
    // finished on its return must not make the absence disappear.
    store_->Commit();
    // LocalSave holds a plain pointer, so it is cleared before the store is freed.
    game::LocalSave::SetStore(nullptr);
    store_.reset();
}

void GameSession::Leave() {
    if (game::AwayMgr::Exists())
        game::AwayMgr::Instance().Leave();
    store_->Commit();
}

void GameSession::Step(float dt) {
    engine_.Step(dt);
    if (!playStart_ && InPlay())
        playStart_ = engine_.time().unscaledTime;
    if (holdingConsole_ && (InPlay() || !FailedStartupStep().empty()))
        ReleaseConsole(InPlay());
}

std::optional<double> GameSession::PlayTime() const {
    if (!playStart_)
        return std::nullopt;
    return engine_.time().unscaledTime - *playStart_;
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

// Also empty when there is no Launch object to ask.
std::string GameSession::FailedStartupStep() const {
    auto* launch = game::Launch::InstanceOrNull();
    return launch ? launch->failedStep() : std::string();
}

} // namespace app
