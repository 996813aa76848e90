#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

enum class BattleState : int { Wait = 0, Game = 1, Pause = 2, WaitRevive = 3, GameOver = 4 };
const char* ToString(BattleState s);

// The static world (road, floor, door) and the start of play.
class BattleMgr : public Singleton<BattleMgr> {
public:
    BattleState state = BattleState::Wait;
    engine::GameObject* MainRoad = nullptr;
    engine::GameObject* CustomerPosStart = nullptr;
    engine::GameObject* CustomerPosEnd = nullptr;

    // False when a road template is missing.
    bool Init();
    bool InitMainRoad();
    // Play begins: the player may move from now on.
    void StartBattle();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
