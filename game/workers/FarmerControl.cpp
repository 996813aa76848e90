#include "game/workers/FarmerControl.h"

#include "game/core/Util.h"
#include "game/workers/AttrackControl_Farmer.h"
#include "game/workers/LevelUpFx.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {
const char* const kBackCratePath =
    "Armature/mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/woodBacket";
const std::string kAddFxLvTrue = "AddFxLvTrue";

const char* ConditionName(FarmerCondition c) {
    switch (c) {
    case FarmerCondition::None:
        return "None";
    case FarmerCondition::AttrackTree:
        return "AttrackTree";
    case FarmerCondition::GetBox:
        return "GetBox";
    case FarmerCondition::MoveBox:
        return "MoveBox";
    case FarmerCondition::Sleep:
        return "Sleep";
    }
    return "None";
}
} // namespace

void FarmerControl::OnStart(int _bh) {
    bh = _bh;
    m_Agent = GetComponent<engine::NavMeshAgent>();
    animator = GetComponent<engine::Animator>();
    fxhit = Util::GetChildControl<engine::ParticleSystem>(gameObject(), "hitFX");
    Box = gameObject()->Find(kBackCratePath);
    CocoaSum.clear();
    if (Box) {
        if (engine::GameObject* pieces = Box->GetChild(0))
            for (auto& piece : pieces->children()) {
                CocoaSum.push_back(piece.get());
                piece->SetActive(false);
            }
        Box->SetActive(false);
    }
    attrackControl_Farmer =
        Util::GetChildControl<AttrackControl_Farmer>(gameObject(), "AttrackPos");
    if (attrackControl_Farmer)
        attrackControl_Farmer->farmerControl = this;
    farmerCondition = FarmerCondition::None;
}

void FarmerControl::SetOnceAttrackTimes(int times) {
    if (attrackControl_Farmer)
        attrackControl_Farmer->OnceAttrackTimes = times;
}

void FarmerControl::AddFxLv(float waitTime) {
    Invoke(kAddFxLvTrue, waitTime, [this] { AddFxLvTrue(); });
}

void FarmerControl::AddFxLvTrue() {
    ShowLevelUpFx(gameObject());
}

void FarmerControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["farmerCondition"] = ConditionName(farmerCondition);
    out["hasBox"] = hasBox;
    out["nowTime"] = nowTime;
    out["OnceAttrackTimes"] = attrackControl_Farmer ? attrackControl_Farmer->OnceAttrackTimes : 0;
}

} // namespace game
