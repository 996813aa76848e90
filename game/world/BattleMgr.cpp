#include "game/world/BattleMgr.h"

#include "game/core/WorldRoot.h"
#include "game/world/PlayerMgr.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

namespace game {

const char* ToString(BattleState s) {
    switch (s) {
    case BattleState::Wait:
        return "Wait";
    case BattleState::Game:
        return "Game";
    case BattleState::Pause:
        return "Pause";
    case BattleState::WaitRevive:
        return "WaitRevive";
    case BattleState::GameOver:
        return "GameOver";
    }
    return "?";
}

bool BattleMgr::Init() {
    EnsureRoot(MainRoad, "MainRoad");
    InitMainRoad();
    return true;
}

void BattleMgr::InitMainRoad() {
    // The road, floor and door templates arrive with the world layout.
}

void BattleMgr::StartBattle() {
    PlayerMgr::Instance().canMove = true;
    state = BattleState::Game;
    engine::Log::Info("inter");
}

void BattleMgr::Dump(nlohmann::json& out) const {
    out["state"] = ToString(state);
}

} // namespace game
