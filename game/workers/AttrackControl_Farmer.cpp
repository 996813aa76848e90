#include "game/workers/AttrackControl_Farmer.h"

#include "game/workers/FarmerControl.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

namespace game {

void AttrackControl_Farmer::Start() {
    if (engine::GameObject* parent = gameObject()->parent())
        farmerControl = parent->GetComponent<FarmerControl>();
}

void AttrackControl_Farmer::Dump(nlohmann::json& out) const {
    out["IsIn"] = IsIn;
    out["OnceAttrackTimes"] = OnceAttrackTimes;
    out["IsMove"] = IsMove;
}

} // namespace game
