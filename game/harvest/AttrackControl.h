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
    // How far into the trigger's reach a trunk must stand for the character to turn to it, so
    // that the turn always ends with the trigger on the trunk.
    static constexpr float ReachMargin = 0.05f;

    void Start() override;
    void Update() override;
    // While the player stands still by a tree it may chop, the character turns to face the
    // trunk, and keeps that facing until the joystick moves it again. The blows still come from
    // this trigger's contact, which the turn brings about or keeps.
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
    // The nearest tree that `body` may chop and whose trunk this trigger would touch once the
    // character faces it: bought, its crate not reserved full, the hands free, the body inside
    // the tree's base volume. None when there is no such tree.
    cocoaControl* TreeInReach(const engine::GameObject& body) const;
    bool facingTrunk() const { return facing_; }

private:
    void WakeWorker(engine::GameObject* body);
    bool facing_ = false;
    float facedYaw_ = 0.0f;
    const engine::Collider* trigger_ = nullptr; // this trigger's volume
};

} // namespace game
