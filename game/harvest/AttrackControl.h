#pragma once

#include "engine/core/Component.h"

namespace game {

class PlayerControl;

// The chopping trigger in front of the character: while it touches an unlocked tree and the
// player stands still, the chop animation restarts every 0.25 s and each blow knocks pods off.
class AttrackControl : public engine::Component {
public:
    PlayerControl* playerControl = nullptr;
    float AttrackRadius = 0.5f;
    bool IsIn = false;
    bool CanAttrack = true;
    bool IsMove = false;

    void Start() override;
    // Cancels the chop tick.
    void StopAttrack();
    // Schedules the chop tick after 0.25 s, then every 0.25 s.
    void StartAttrack();
    // The chop tick; trees join with the harvest.
    void AniAttackCocoaTree();
    // The blow at the chop animation's hit; trees join with the harvest.
    void AttackCocoaTree();
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
