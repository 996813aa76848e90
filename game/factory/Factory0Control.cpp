/*
 * Runs the intake on two timers in Update: one grinds a unit of stored cocoa, the other releases
 * raw pieces onto spline 0, and both follow the roaster's pace. Grinding earns credit in
 * LongChocolateTimes and releasing spends it. Cocoa comes in through the drop zone; AddCocoaNum
 * and DecreaseCococa change the store and then call ReSetUI, which starts or stops the grinding.
 * OnStart must run first, since Update does nothing until then.
 */
#include "game/factory/Factory0Control.h"

#include "game/core/LocalSave.h"
#include "game/factory/Bodies.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/CocoaCourier.h"
#include "game/factory/ConveyorMgr.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/RoasterTrigger.h"
#include "game/harvest/PlayerControl.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace game {

const char* ToString(MachineCondition c) {
    switch (c) {
    case MachineCondition::Lock:
        return "Lock";
    case MachineCondition::Unlock:
        return "Unlock";
    case MachineCondition::StartDecrease:
        return "StartDecrease";
    }
    return "?";
}

void Factory0Control::OnStart() {
    machineCondition =
        FactoryMgr::Instance().FactoryLv() >= 0 ? MachineCondition::Unlock : MachineCondition::Lock;
    m_cocoaNum = LocalSave::GetCount(COCOANUM, cocoaNumMax, 0);
    engine::GameObject* go = gameObject();
    UnlockMachine = go->Find("UnlockMachine");
    LockMachine = go->Find("LockMachine");
    UnlockAnim = go->Find("UnlockAnim");
    LockPad = go->Find("lockPad");
    if (UnlockMachine) {
        FxCocoaSmoke = UnlockMachine->Find("disintegrator/Smoke");
        FxCocoa =
            UnlockMachine->Find("disintegrator/mech_1_bone/Mech_1_root/tube_root/tube_6/cocoa");
        engine::GameObject* bone = UnlockMachine->Find("disintegrator/mech_1_bone");
        AniMachine = bone ? bone->GetComponent<engine::Animator>() : nullptr;
        cocoaEnd = UnlockMachine->Find("cocoaEnd");
        engine::GameObject* text = UnlockMachine->Find("disintegrator/sign/num");
        cocoaText = text ? text->GetComponent<engine::Text>() : nullptr;
        engine::GameObject* roaster = UnlockMachine->Find("roaster/roaster");
        roasterTrigger = roaster ? roaster->GetComponent<RoasterTrigger>() : nullptr;
    }
    if (FxCocoaSmoke)
        FxCocoaSmoke->SetActive(false);
    if (FxCocoa)
        FxCocoa->SetActive(false);
    if (AniMachine)
        AniMachine->SetBool("Working", false);
    started_ = true;
    // Ends in ReSetUI, so cocoa kept from the last session sets an unlocked machine grinding
    // without a new crate.
    SetView();
}

void Factory0Control::SetView() {
    const bool locked = FactoryMgr::Instance().FactoryLv() < 0;
    if (LockMachine)
        LockMachine->SetActive(locked);
    if (UnlockMachine)
        UnlockMachine->SetActive(!locked);
    if (UnlockAnim)
        UnlockAnim->SetActive(false);
    if (LockPad)
        LockPad->SetActive(locked);
    machineCondition = locked ? MachineCondition::Lock : MachineCondition::Unlock;
    ReSetUI();
}

// Does more than refresh the label: the stored amount decides whether the machine runs. SetView
// puts the condition back to Unlock just before calling this, and cocoa in store turns it into
// StartDecrease again.
void Factory0Control::ReSetUI() {
    if (machineCondition == MachineCondition::Lock)
        return;
    if (cocoaText)
        cocoaText->text = std::to_string(m_cocoaNum);
    if (m_cocoaNum <= 0)
        StopMachine();
    else
        machineCondition = MachineCondition::StartDecrease;
}

// With an unlock animation only that is switched on, and the condition and the other models stay
// as they were; without one SetView changes them at once.
void Factory0Control::UnLockDemo() {
    if (UnlockAnim)
        UnlockAnim->SetActive(true);
    else
        SetView();
}

void Factory0Control::OnTriggerEnterUnLock(engine::Collider* other) {
    const glm::vec3 drop = cocoaEnd ? cocoaEnd->transform().position() : transform().position();
    if (Bodies::IsPlayer(other)) {
        auto* player = other->gameObject()->GetComponent<PlayerControl>();
        if (!player)
            return;
        // A crate still flying onto the back lands at once and is tipped in whole.
        if (player->playerCondition == PlayerCondition::CarryFlyCocoa && player->flybox)
            player->flybox->Complete();
        if (player->playerCondition != PlayerCondition::CarryCocoa)
            return;
        player->UseBox(drop);
        AddCocoaNum(player->cocoaNum);
        return;
    }
    if (Bodies::IsWorker(other)) {
        // Only a farmer that still has its crate is credited: one that tipped it already and
        // walks back in brings nothing.
        auto* farmer = other->gameObject()->GetComponent<CocoaCourier>();
        if (!farmer || !farmer->BringsCrate())
            return;
        farmer->UseBox(drop);
        AddCocoaNum(FarmerCrate);
        // Counts what was tipped, not what was kept: at 95 units a crate adds 10 here, though only
        // 5 fit in the store.
        cocoaFromFarmers += FarmerCrate;
    }
}

// Takes the value as given: the callers here clamp it first and call ReSetUI afterwards.
void Factory0Control::SetCocoaNum(int value) {
    m_cocoaNum = value;
    LocalSave::SetInt(COCOANUM, value);
}

void Factory0Control::AddCocoaNum(int amount) {
    // What the store cannot hold is lost.
    SetCocoaNum(std::min(m_cocoaNum + std::max(amount, 0), cocoaNumMax));
    ReSetUI();
}

void Factory0Control::DecreaseCococa() {
    SetCocoaNum(std::max(m_cocoaNum - 1, 0));
    ReSetUI();
}

void Factory0Control::StartMachine() {
    machineCondition = MachineCondition::StartDecrease;
}

void Factory0Control::JudgeMachineWorkingCondition() {
    if (m_cocoaNum <= 0)
        StopMachine();
    else
        machineCondition = MachineCondition::StartDecrease;
}

// Stops the grinding only. The release timer and its credit are left alone, so a piece already
// earned can still reach the belt after the cocoa has run out.
void Factory0Control::StopMachine() {
    nowTime = 0.0f;
    machineCondition = MachineCondition::Unlock;
    if (AniMachine)
        AniMachine->SetBool("Working", false);
    if (FxCocoaSmoke)
        FxCocoaSmoke->SetActive(false);
}

void Factory0Control::Update() {
    if (!started_ || machineCondition == MachineCondition::Lock)
        return;
    // A roaster rate of 0.5 gives 1.5, so a grind of 1 s takes about 0.67 s and a release of 1.5 s
    // takes 1 s.
    speedRate = 1.0f + (roasterTrigger ? roasterTrigger->GetSpeedRate() : 0.0f);
    const float dt = engine::Time::deltaTime();
    // A tick fires on the first frame after its timer has reached the limit; that frame's time
    // is not added.
    if (machineCondition == MachineCondition::StartDecrease) {
        if (nowTime < maxTime) {
            nowTime += speedRate * dt;
        } else {
            OnceMachine();
            nowTime = 0.0f;
        }
    }
    // Runs after the grinding, so the unit that first opens the release can have its piece
    // launched in the same frame, as nowTime2 starts out at its limit.
    if (CanLongChocolate) {
        if (nowTime2 < maxTime2) {
            nowTime2 += speedRate * dt;
        } else {
            OnceMachineLongChocolate();
            nowTime2 = 0.0f;
        }
    }
}

// The effects go on before the unit is taken, because DecreaseCococa stops the machine when it
// takes the last one. The other way round, smoke and animation would stay on over an empty store.
void Factory0Control::OnceMachine() {
    if (AniMachine)
        AniMachine->SetBool("Working", true);
    if (FxCocoaSmoke)
        FxCocoaSmoke->SetActive(true);
    DecreaseCococa();
    // Three units make two pieces: the credit never passes two, and the release timer only
    // starts again from a unit ground while the credit stood full.
    LongChocolateTimes += 1;
    // From the initial credit of 2, the first unit makes 3, which is cut to 2 and opens the
    // release. From a credit of 0 it takes three units.
    if (LongChocolateTimes > LongChocolateTimesMax) {
        LongChocolateTimes = LongChocolateTimesMax;
        CanLongChocolate = true;
    }
}

// Spends one credit a tick. From 2, the first tick leaves 1 and launches a piece; if nothing is
// ground in between, the second reaches 0, launches none and closes the release. While cocoa
// lasts, three units are ground for every two ticks, so it stays open.
void Factory0Control::OnceMachineLongChocolate() {
    LongChocolateTimes -= 1;
    if (LongChocolateTimes > 0) {
        if (FxCocoa)
            FxCocoa->SetActive(true);
        CreateLongChocolate();
        return;
    }
    CanLongChocolate = false;
    nowTime2 = 0.0f;
    LongChocolateTimes = 0;
    if (FxCocoa)
        FxCocoa->SetActive(false);
}

void Factory0Control::CreateLongChocolate() {
    ChocolateControl* piece =
        ChocolateControl::Launch(ConveyorMgr::Instance().Spline(0), InitPos, InitPos, speedRate);
    if (!piece)
        return;
    // At factory level 3 the pieces are numbered 1, 2, 3, 1 and so on. A failed launch returns
    // before this, so the line keeps its turn.
    piece->ShuntNum = ShutNowNum;
    ShutNowNum += 1;
    if (ShutNowNum > FactoryMgr::Instance().FactoryLv())
        ShutNowNum = 1;
    ++piecesReleased;
}

void Factory0Control::Dump(nlohmann::json& out) const {
    out["cocoaNum"] = m_cocoaNum;
    out["cocoaNumMax"] = cocoaNumMax;
    out["machineCondition"] = ToString(machineCondition);
    out["nowTime"] = nowTime;
    out["nowTime2"] = nowTime2;
    out["CanLongChocolate"] = CanLongChocolate;
    out["LongChocolateTimes"] = LongChocolateTimes;
    out["speedRate"] = speedRate;
    out["ShutNowNum"] = ShutNowNum;
    out["piecesReleased"] = piecesReleased;
}

} // namespace game
