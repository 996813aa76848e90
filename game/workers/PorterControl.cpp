#include "game/workers/PorterControl.h"

#include "game/core/Util.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/workers/LevelUpFx.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {
const std::string kAddFxLvTrue = "AddFxLvTrue";

const char* ConditionName(PorterCondition c) {
    switch (c) {
    case PorterCondition::Chocolate:
        return "Chocolate";
    case PorterCondition::Display:
        return "Display";
    case PorterCondition::Sleep:
        return "Sleep";
    }
    return "Chocolate";
}

const char* CarryName(PorterCarryCondition c) {
    switch (c) {
    case PorterCarryCondition::None:
        return "None";
    case PorterCarryCondition::Carry:
        return "Carry";
    case PorterCarryCondition::full:
        return "full";
    }
    return "None";
}
} // namespace

void PorterControl::Start() {
    FindParts();
    ReSetCapacity();
}

void PorterControl::FindParts() {
    if (partsFound_)
        return;
    partsFound_ = true;
    animator = GetComponent<engine::Animator>();
    m_Agent = GetComponent<engine::NavMeshAgent>();
    ChocolateF = gameObject()->Find("ChocolateEndF");
    ChocolateSum.clear();
    chocolateEndControls.clear();
    if (ChocolateF)
        for (auto& slot : ChocolateF->children()) {
            ChocolateSum.push_back(slot.get());
            chocolateEndControls.push_back(slot->GetComponent<ChocolateEndControl>());
            slot->SetActive(false);
        }
    fxhit = Util::GetChildControl<engine::ParticleSystem>(gameObject(), "hitFX");
    capacity = gameObject()->Find("capacity");
    capatxt = Util::GetChildControl<engine::Text>(gameObject(), "capacity/num");
}

void PorterControl::SetMaxNum(int value) {
    maxNum = value;
    if (partsFound_)
        ReSetCapacity();
}

void PorterControl::ReSetCapacity() {
    if (capatxt)
        capatxt->text = std::to_string(nowNum) + "/" + std::to_string(maxNum);
}

void PorterControl::AddFxLv(float waitTime) {
    FindParts();
    ReSetCapacity();
    Invoke(kAddFxLvTrue, waitTime, [this] { ShowLevelUpFx(gameObject()); });
}

void PorterControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["porterCondition"] = ConditionName(porterCondition);
    out["porterCarryCondition"] = CarryName(porterCarryCondition);
    out["nowNum"] = nowNum;
    out["maxNum"] = maxNum;
    out["nowTime"] = nowTime;
    out["capacity"] = capatxt ? capatxt->text : "";
}

} // namespace game
