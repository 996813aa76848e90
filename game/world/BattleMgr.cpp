/*
 * Places the static scenery under one root and switches play on. Init ensures the root before
 * InitMainRoad hangs the templates on it, and StartBattle later sets both this manager's state and
 * the player's canMove.
 */
#include "game/world/BattleMgr.h"

#include "game/core/ObjectPool.h"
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
    return InitMainRoad();
}

// The first missing template ends the set-up, and the pieces placed before it stay in the scene.
bool BattleMgr::InitMainRoad() {
    ObjectPool& pool = ObjectPool::Instance();
    // Placed as the templates store them: the road's layout is the templates' own.
    if (!pool.Get("MainRoad", "BG", MainRoad, false))
        return false;
    engine::GameObject* floor = pool.Get("MainRoad", "floor", MainRoad, false);
    if (!floor)
        return false;
    CustomerPosStart = floor->Find("CustomerPosStart");
    CustomerPosEnd = floor->Find("CustomerPosEnd");
    return pool.Get("MainRoad", "door", MainRoad, false) != nullptr;
}

void BattleMgr::StartBattle() {
    // PlayerMgr::Init sets canMove to false, so this has to run after it or the player stays put.
    PlayerMgr::Instance().canMove = true;
    state = BattleState::Game;
    engine::Log::Info("inter");
}

void BattleMgr::Dump(nlohmann::json& out) const {
    out["state"] = ToString(state);
}

} // namespace game
