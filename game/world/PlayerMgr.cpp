#include "game/world/PlayerMgr.h"

#include "game/core/WorldRoot.h"

#include <nlohmann/json.hpp>

namespace game {

bool PlayerMgr::Init() {
    canMove = false;
    EnsureRoot(root, "PlayerF");
    return true;
}

void PlayerMgr::OnUpdate() {
    if (!canMove)
        return;
}

void PlayerMgr::Dump(nlohmann::json& out) const {
    out["canMove"] = canMove;
}

} // namespace game
