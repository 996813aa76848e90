#pragma once

#include "engine/core/Component.h"

namespace game {

class PlayerControl;
class cocoaControl;

// The chopping trigger in front of the character: while it touches an unlocked tree and the
// player stands still, the chop animation restarts every 0.25 s and each blow knocks pods off.
class AttrackControl : public engine::Component {
public:
    // Farmers and porters walk on this layer.
    static constexpr int WorkerLayer = 7;

    PlayerControl* playerControl = nullptr;
    float AttrackRadius = 0.5f;
    bool IsIn = false;
    cocoaControl* _cocoaControl = nullptr;
    bool CanAttrack = true;
    bool IsMove = false;

    // Degrees a second the character turns towards the trunk it chops.
    static constexpr float TurnSpeed = 720.0f;

    void Start() override;
    void Update() override;
    // While the player stands chopping, the character turns to face the trunk. The look only:
    // the blows still come from this trigger's contact, which facing the trunk can only keep.
    void LateUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    // A tree just bought with this trigger already at its trunk starts the chopping here.
    void OnTriggerEnterDemo(cocoaControl* tree);
    // Cancels the chop tick.
    void StopAttrack();
    // Schedules the chop tick after 0.25 s, then every 0.25 s.
    void StartAttrack();
    // The chop tick: restarts the chop animation while there is something to chop.
    void AniAttackCocoaTree();
    // The blow at the chop animation's hit: one to three pods leave the tree.
    void AttackCocoaTree();
    void Dump(nlohmann::json& out) const override;

    // The player standing at an unlocked tree with free hands: the chopping this trigger does.
    bool Chopping() const;
    bool facingTrunk() const { return facing_; }

private:
    void WakeWorker(engine::GameObject* body);
    bool facing_ = false;
    float facedYaw_ = 0.0f;
};

} // namespace game
