#pragma once

#include "engine/core/Component.h"

namespace game {

class FarmerControl;
class cocoaControl;

// The chopping trigger in front of a farmer: while it touches the farmer's tree, the farmer
// chops it, each blow knocking off one pod up to the farmer's level.
class AttrackControl_Farmer : public engine::Component {
public:
    FarmerControl* farmerControl = nullptr;
    cocoaControl* _cocoaControl = nullptr;
    bool IsIn = false;
    int OnceAttrackTimes = 1;
    bool IsMove = false;

    void Start() override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
