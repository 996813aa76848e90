#pragma once

#include "engine/core/Engine.h"
#include "engine/prefs/PrefStore.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace app {

struct SessionOptions {
    std::filesystem::path savePath; // empty: a store that keeps nothing on disk
    std::filesystem::path assetRoot;
    uint64_t seed = 0;
    int screenWidth = 1080;
    int screenHeight = 1920;
    // Start as if the player had been away this long (tests, balancing); none: as long as the
    // store's last time of play and the clock say.
    std::optional<int64_t> away;
    // A copy of the business run alone to measure it: no time away is paid in it.
    bool unattended = false;
};

// One run of the game in this process: the engine, the player's store and the loaded scene.
// The headless runner, the window and the tests all drive the game through it.
class GameSession {
public:
    // None, with the reason in `error`, when the store can't be opened or the scene is missing.
    static std::unique_ptr<GameSession> Create(const SessionOptions& options, std::string& error);
    // Whether the player reset their progress this frame: the world still holds the old game.
    bool StartOverAsked() const;
    // The world built again from its store, as a new session with the same options: for the
    // new game a reset began, or for a player back from time away. The old session is finished
    // (everything committed, the store closed) and its sounds end first; a faked absence was
    // the old session's. None, with the reason in `error`, as Create.
    static std::unique_ptr<GameSession> Rebuild(std::unique_ptr<GameSession> old,
                                                std::string& error);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    void Step(float dt);
    // The player is leaving (the window lost focus, the page was hidden): the time of play is
    // stored as of now and everything is committed, since they may not come back.
    void Leave();
    // Does what must outlive the process and would otherwise wait for the teardown: commits what
    // is left and closes the store for good (the file durable and closed, the closing backup
    // taken) and writes the navigation tiles built. The session runs no frame after this.
    void Finish();
    engine::Engine& engine() { return engine_; }
    engine::PrefStore& store() { return *store_; }
    nlohmann::json Dump() const;
    // The game state's name ("Battle" in play), or "None" before there is one: what the summary
    // line says, without building the whole dump.
    std::string StateName() const;
    // True once start-up has reached play.
    bool InPlay() const;
    // Seconds since play started (the end of the frame that built the world); none before.
    // Scripted input and the autopilot count their time from here. The time the game stood
    // paused counts too: a finger still moves then, on the pause window.
    std::optional<double> PlayTime() const;
    // The start-up step that stopped the game, or empty.
    std::string FailedStartupStep() const;
    // The first broken or missing asset since the last session was created, as ": file:line:
    // column: what was expected", for the line that says why play never began; empty when every
    // asset read was sound.
    static std::string BrokenAsset();

private:
    GameSession() = default;

    SessionOptions options_;
    engine::Engine engine_;
    std::unique_ptr<engine::PrefStore> store_;
    std::optional<double> playStart_;
    // The console's lines are held until start-up has reached play (shown) or stopped (dropped,
    // for the one line that says why).
    bool holdingConsole_ = false;
    void ReleaseConsole(bool show);
};

} // namespace app
