#pragma once

#include "engine/core/Component.h"

namespace game {

class FarmerControl;
class cocoaControl;

// The chopping trigger round a farmer: while it touches the farmer's tree and the farmer stands
// there chopping, a swing starts every quarter second, each blow knocking off one pod up to the
// farmer's level.
class AttrackControl_Farmer : public engine::Component {
public:
    static constexpr float ChopEvery = 0.25f;

    FarmerControl* farmerControl = nullptr;
    cocoaControl* _cocoaControl = nullptr;
    bool IsIn = false;
    int OnceAttrackTimes = 1;
    bool IsMove = false;

    std::string TypeName() const override { return "AttrackControl_Farmer"; }
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Dump(nlohmann::json& out) const override;

    // The chop tick: starts a swing, or ends the chopping when the tree has nothing to give.
    void AniAttackCocoaTree();
    // The blow, from the farmer's swing.
    void AttackCocoaTree();
};

} // namespace game
