#pragma once

#include "game/core/Singleton.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

enum class GameState : int { None = 0, Loading = 1, Main = 2, Battle = 3, GameOver = 4 };
const char* ToString(GameState s);

// The game's top-level state; every switch closes the state windows and opens the new state's.
class GameStateMgr : public Singleton<GameStateMgr> {
public:
    GameState curState = GameState::None;
    GameState preState = GameState::None;

    void Init() {}
    void Clear() {}
    void SwitchState(GameState state);
    void Dump(nlohmann::json& out) const;
};

} // namespace game
