#include "game/harvest/AttrackControl.h"

#include "game/harvest/PlayerControl.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

namespace game {

void AttrackControl::Start() {
    if (gameObject()->parent())
        playerControl = gameObject()->parent()->GetComponent<PlayerControl>();
}

void AttrackControl::StopAttrack() {
    CancelInvoke("AniAttackCocoaTree");
}

void AttrackControl::StartAttrack() {
    InvokeRepeating("AniAttackCocoaTree", 0.25f, 0.25f, [this] { AniAttackCocoaTree(); });
}

void AttrackControl::AniAttackCocoaTree() {}

void AttrackControl::AttackCocoaTree() {}

void AttrackControl::Dump(nlohmann::json& out) const {
    out["IsIn"] = IsIn;
    out["CanAttrack"] = CanAttrack;
    out["IsMove"] = IsMove;
}

} // namespace game
