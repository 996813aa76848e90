/*
 * Moves the game from one state to another: it records the change, closes the windows of the old
 * state and opens those of the new one. Entering Battle also starts the battle itself.
 */
#include "game/boot/GameStateMgr.h"

#include "game/ui/BattleWindow.h"
#include "game/ui/LoadingWindow.h"
#include "game/ui/WindowMgr.h"
#include "game/world/BattleMgr.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <string>

namespace game {

const char* ToString(GameState s) {
    switch (s) {
    case GameState::None:
        return "None";
    case GameState::Loading:
        return "Loading";
    case GameState::Main:
        return "Main";
    case GameState::Battle:
        return "Battle";
    case GameState::GameOver:
        return "GameOver";
    }
    // Reached by a value outside the enum; callers must handle the null.
    return nullptr;
}

void GameStateMgr::SwitchState(GameState state) {
    // Only logged: the switch goes on, so the windows are closed and opened again and preState
    // equals curState.
    if (state == curState)
        engine::Log::Error("The Same State, Please Check Code");
    preState = curState;
    curState = state;
    WindowMgr& windows = WindowMgr::Instance();
    // Closing comes before opening, or the new state's window could be closed with the rest.
    for (int group = 0; group <= 4; ++group)
        windows.CloseGroupWindow(group);
    switch (state) {
    case GameState::None:
        break;
    case GameState::Loading:
        windows.OpenWindow<LoadingWindow>();
        break;
    case GameState::Main:
        windows.OpenWindow("MainWindow");
        break;
    case GameState::Battle:
        windows.OpenWindow<BattleWindow>();
        BattleMgr::Instance().StartBattle();
        break;
    case GameState::GameOver:
        windows.OpenWindow("GameOverWindow");
        break;
    // The state is already recorded and the windows closed here. A value of 9 logs "Undefined:9".
    default: {
        const char* name = ToString(state);
        engine::Log::Error(std::string("Undefined:") +
                           (name ? name : std::to_string(static_cast<int>(state))));
    }
    }
}

void GameStateMgr::Dump(nlohmann::json& out) const {
    out["curState"] = ToString(curState) ? ToString(curState) : "?";
    out["preState"] = ToString(preState) ? ToString(preState) : "?";
}

} // namespace game
