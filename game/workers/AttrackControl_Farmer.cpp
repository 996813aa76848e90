/*
 * Times a farmer's swings and lands its blows on the cocoa tree its trigger touches. Entering an
 * unlocked tree starts a repeating tick, and leaving cancels it and forgets the tree. The tick
 * only asks FarmerControl for the swing animation; FarmerControl calls AttackCocoaTree back on an
 * animation event, so the blow is a separate, later step.
 */
#include "game/workers/AttrackControl_Farmer.h"

#include "game/harvest/CocoaControl.h"
#include "game/workers/FarmerControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {
const std::string kChopTick = "AniAttackCocoaTree";
} // namespace

void AttrackControl_Farmer::Start() {
    if (engine::GameObject* parent = gameObject()->parent())
        farmerControl = parent->GetComponent<FarmerControl>();
}

void AttrackControl_Farmer::OnTriggerEnter(engine::Collider* other) {
    if (!other || !other->CompareTag("cocoaTree"))
        return;
    engine::GameObject* treeNode = other->gameObject()->parent();
    _cocoaControl = treeNode ? treeNode->GetComponent<cocoaControl>() : nullptr;
    if (!_cocoaControl || !_cocoaControl->isUnlock)
        return;
    InvokeRepeating(kChopTick, ChopEvery, ChopEvery, [this] { AniAttackCocoaTree(); });
    IsIn = true;
}

void AttrackControl_Farmer::OnTriggerExit(engine::Collider* other) {
    if (!other || !other->CompareTag("cocoaTree"))
        return;
    CancelInvoke(kChopTick);
    _cocoaControl = nullptr;
    IsIn = false;
}

void AttrackControl_Farmer::AniAttackCocoaTree() {
    // The tick goes on while the farmer walks or changes state inside the trigger, so both are
    // tested each time.
    if (!_cocoaControl || IsMove || !farmerControl ||
        farmerControl->farmerCondition != FarmerCondition::AttrackTree)
        return;
    // NextTime adds ten seconds to the farmer's timer, which covers the default ten-second
    // chopping wait, so the phase ends at its next update.
    if (!_cocoaControl->isFull && _cocoaControl->nowCocoaNum != 0)
        farmerControl->AniAttackCocoaTree();
    else
        farmerControl->NextTime();
}

void AttrackControl_Farmer::AttackCocoaTree() {
    if (!_cocoaControl)
        return;
    // Unlike the player, a farmer need not stand in the tree's base volume.
    const int blows = engine::Random::Range(1, OnceAttrackTimes + 1);
    // With OnceAttrackTimes at 3 the call above is Range(1, 4), which gives 1, 2 or 3 blows.
    const glm::vec3 hitter = farmerControl ? farmerControl->transform().position()
                                           : gameObject()->transform().position();
    _cocoaControl->Strike(hitter, blows);
}

void AttrackControl_Farmer::Dump(nlohmann::json& out) const {
    out["IsIn"] = IsIn;
    out["OnceAttrackTimes"] = OnceAttrackTimes;
    out["IsMove"] = IsMove;
    out["tree"] = _cocoaControl ? _cocoaControl->bh : -1;
}

} // namespace game
