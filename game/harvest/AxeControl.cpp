/*
 * Compares the player's z on entering the gate with that on leaving to tell the direction of
 * crossing, and switches the axe to match. The player has to be registered before Start runs, or
 * every contact is turned away.
 */
#include "game/harvest/AxeControl.h"

#include "game/harvest/PlayerControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

namespace game {

void AxeControl::Start() {
    if (engine::GameObject* player = PlayerMgr::Instance().Player)
        playerControl = player->GetComponent<PlayerControl>();
}

bool AxeControl::PassesGate(engine::Collider* other) {
    if (!other || other->layer() != 3 || !other->CompareTag("Player") || !playerControl)
        return false;
    // Asked last because the call has effects of its own, which other bodies must not set off.
    return !playerControl->JudgeCarry();
}

void AxeControl::OnTriggerEnter(engine::Collider* other) {
    if (PassesGate(other))
        startPos = other->transform().position().z;
}

void AxeControl::OnTriggerExit(engine::Collider* other) {
    if (!PassesGate(other))
        return;
    endPos = other->transform().position().z;
    // Entering at z 5 and leaving at z 3 gives 2, so the axe shows; leaving at the entry z changes
    // nothing.
    const float crossed = startPos - endPos;
    if (crossed > 0)
        playerControl->AxeActive(true);
    else if (crossed < 0)
        playerControl->AxeActive(false);
}

void AxeControl::Dump(nlohmann::json& out) const {
    out["startPos"] = startPos;
    out["endPos"] = endPos;
}

} // namespace game
