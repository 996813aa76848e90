/*
 * Keeps the character's hands in one of four conditions and makes the axe, the crate on the back,
 * the chocolate stack and the animator follow. A crate goes from AddBox, which starts its flight,
 * through RecycleBox when the flight ends, to UseBox, which throws the pods and frees the hands
 * through ReSetCondition0. Chocolates come and go one at a time: first the list of kinds changes,
 * then the slots are redrawn, then the count is announced. Start has to run first, because it
 * finds the models and slots the other methods work on.
 */
#include "game/harvest/PlayerControl.h"

#include "game/core/EMath.h"
#include "game/core/ObjectPool.h"
#include "game/core/Send.h"
#include "game/core/Util.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/harvest/AttrackControl.h"
#include "game/harvest/CocoaThrow.h"
#include "game/harvest/WoodBacketControl.h"

#include "engine/anim/Animator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace game {

const char* ToString(PlayerCondition c) {
    switch (c) {
    case PlayerCondition::CutTree:
        return "CutTree";
    case PlayerCondition::CarryFlyCocoa:
        return "CarryFlyCocoa";
    case PlayerCondition::CarryCocoa:
        return "CarryCocoa";
    case PlayerCondition::CarryChocolate:
        return "CarryChocolate";
    }
    return "?";
}

void PlayerControl::Start() {
    // Room for the crates flying onto the player's back (one landing while one is put away), so
    // that the first crate handed over grows nothing.
    constexpr size_t kCratesInFlight = 2;
    gameObject()->Reserve(kCratesInFlight, 0);
    axe = gameObject()->Find(AxePath);
    AxeActive(true);
    animator = GetComponent<engine::Animator>();
    AttrackPos = gameObject()->Find("AttrackPos");
    attrackControl = AttrackPos ? AttrackPos->GetComponent<AttrackControl>() : nullptr;
    Box = gameObject()->Find("BoxSum/woodBacket");
    if (Box)
        Box->SetActive(false);
    ChocolateSum = gameObject()->Find("BoxSum/ChocolateSum");
    ChocolateEnds.clear();
    chocolateEndControls.clear();
    if (ChocolateSum) {
        for (auto& slot : ChocolateSum->children()) {
            ChocolateEnds.push_back(slot.get());
            slot->SetActive(false);
            // A slot without the component still adds a null, so that index i means the same slot
            // here and in ChocolateEnds; users of this list check for null.
            chocolateEndControls.push_back(slot->GetComponent<ChocolateEndControl>());
            // Its looks are listed now, not with the first piece carried.
            if (chocolateEndControls.back())
                chocolateEndControls.back()->FindLooks();
        }
    }
    chocoNum.reserve(ChocolateEnds.size()); // what the hands hold, one a slot
    cocoaSum.clear();
    // The pods are the children of the crate's first child, and their order here is the order in
    // which UseBox throws them.
    if (Box && Box->childCount() > 0)
        for (auto& piece : Box->GetChild(0)->children())
            cocoaSum.push_back(piece.get());
}

void PlayerControl::OnAnimationEvent(const std::string& name) {
    // The clips call these at their key moments.
    if (name == "JudgeAttrackTree")
        JudgeAttrackTree();
    else if (name == "StartAttrack")
        StartAttrack();
    else if (name == "StopAttrack")
        StopAttrack();
}

void PlayerControl::SetCarrying(bool on) {
    if (animator)
        animator->SetBool("Carrying", on);
}

// Announces the new count with five kinds, 0 for a place not filled. The kinds are read from the
// slot components, not from chocoNum, so the slots must be redrawn before the call. With value 2
// and slots whose bh are 4 and 6, the message carries 2, 3, 0, 0, 0; an unchanged value sends
// nothing.
void PlayerControl::SetNowChocolateNum(int value) {
    if (value == m_nowChocolateNum)
        return;
    m_nowChocolateNum = value;
    std::array<MsgValue, 5> kinds{0, 0, 0, 0, 0};
    for (int i = 0; i < value && i < 5 && i < static_cast<int>(chocolateEndControls.size()); ++i) {
        const ChocolateEndControl* slot = chocolateEndControls[static_cast<size_t>(i)];
        kinds[static_cast<size_t>(i)] = slot ? slot->bh / 2 : 0;
    }
    Send::SendMsg(SendType::ChocolateNumChange, MsgPayload(kinds.data(), kinds.size()));
}

// Without any slots this is true even at 0 pieces, so nothing can be picked up then.
bool PlayerControl::SearchChocolateMax() const {
    return m_nowChocolateNum >= static_cast<int>(ChocolateEnds.size());
}

// Takes one more piece into the hands, or does nothing when the slots are full. The slots are
// redrawn before the count changes, because the count's message reads its kinds from them.
void PlayerControl::IsCarryChocolate(int bh) {
    if (SearchChocolateMax())
        return;
    playerCondition = PlayerCondition::CarryChocolate;
    AxeActive(false);
    SetCarrying(true);
    chocoNum.push_back(bh);
    SetChocolateUI();
    SetNowChocolateNum(m_nowChocolateNum + 1);
}

bool PlayerControl::GetEndChocolatebh2D(int _bh) const {
    return std::find(chocoNum.begin(), chocoNum.end(), _bh) != chocoNum.end();
}

// Only the first match leaves, so of two pieces of one kind one stays: 2, 4, 2 without a 2 becomes
// 4, 2. The later pieces move down a slot when the list is drawn again.
void PlayerControl::RemoveChocolate(int bh) {
    if (m_nowChocolateNum <= 0)
        return;
    if (auto it = std::find(chocoNum.begin(), chocoNum.end(), bh); it != chocoNum.end())
        chocoNum.erase(it);
    // The count still includes the piece being removed, so 1 means the hands are about to be
    // empty.
    if (m_nowChocolateNum == 1) {
        SetCarrying(false);
        playerCondition = PlayerCondition::CutTree;
    }
    SetChocolateUI();
    SetNowChocolateNum(m_nowChocolateNum - 1);
}

void PlayerControl::SetChocolateUI() {
    for (size_t i = 0; i < ChocolateEnds.size() && i < 5; ++i) {
        if (i < chocoNum.size()) {
            if (chocolateEndControls[i])
                chocolateEndControls[i]->OnStart(chocoNum[i]);
        } else {
            ChocolateEnds[i]->SetActive(false);
        }
    }
}

void PlayerControl::AddBox(const glm::vec3& startPos, int nowNum) {
    // Full hands take no crate: a second flight would replace the first and lose its pods.
    if (playerCondition != PlayerCondition::CutTree)
        return;
    engine::GameObject* crate =
        ObjectPool::Instance().Get("garden", "woodBacket", gameObject(), false);
    if (!crate || !Box)
        return;
    crate->transform().SetPosition(startPos);
    if (auto* wood = crate->GetComponent<WoodBacketControl>())
        wood->OnStart(nowNum);
    const glm::vec3 start = crate->transform().localPosition;
    const glm::vec3 end = Box->transform().localPosition;
    engine::DOLocalRotate(crate->transform(), Box->transform().localEulerAngles(), 0.4f);
    engine::Transform* tr = &crate->transform();
    flybox = engine::DOValue(0.0f, 1.0f, 0.5f, [tr, start, end](float t) {
                 tr->localPosition = EMath::Parabola(start, end, 1.0f, t);
             })->SetLink(crate);
    // Set at once rather than on landing, so that another AddBox during the half second of flight
    // is turned away.
    playerCondition = PlayerCondition::CarryFlyCocoa;
    flybox->OnComplete([this, crate, nowNum] { RecycleBox(crate, nowNum); });
}

void PlayerControl::RecycleBox(engine::GameObject* ObjectGo, int nowNum) {
    flybox.reset();
    ObjectPool::Instance().Recycle(ObjectGo, true);
    if (Box) {
        if (auto* wood = Box->GetComponent<WoodBacketControl>())
            wood->OnStart(nowNum);
        Box->SetActive(true);
    }
    // Count and condition are set before the message goes out, so a receiver that looks at the
    // player finds the crate already carried.
    cocoaNum = nowNum;
    playerCondition = PlayerCondition::CarryCocoa;
    Send::SendMsg(SendType::ChocoaCarryChange, nowNum);
    SetCarrying(true);
}

void PlayerControl::UseBox(const glm::vec3& EndPos) {
    // The models limit the throw: 12 pods in a crate with 8 models throw 8 pieces.
    const int pieces = std::min(cocoaNum, static_cast<int>(cocoaSum.size()));
    for (int i = 0; i < pieces; ++i)
        ThrowCocoaPiece(cocoaSum[static_cast<size_t>(i)], EndPos);
    ReSetCondition0();
}

void PlayerControl::ReSetCondition0() {
    // Tested before the condition is overwritten below, so the 0 is announced only when a landed
    // crate was carried.
    if (playerCondition == PlayerCondition::CarryCocoa)
        Send::SendMsg(SendType::ChocoaCarryChange, 0);
    if (Box)
        Box->SetActive(false);
    SetCarrying(false);
    playerCondition = PlayerCondition::CutTree;
    AxeActive(true);
    if (attrackControl)
        attrackControl->CanAttrack = true;
}

// Answers whether the hands are full and also switches chopping to match, so a call changes state.
// A crate still in flight gives false here; IsCrateFlying tells that case apart.
bool PlayerControl::JudgeCarry() {
    if (playerCondition == PlayerCondition::CarryCocoa ||
        playerCondition == PlayerCondition::CarryChocolate) {
        if (attrackControl) {
            attrackControl->CanAttrack = false;
            attrackControl->StopAttrack();
        }
        return true;
    }
    if (attrackControl)
        attrackControl->CanAttrack = true;
    return false;
}

void PlayerControl::AxeActive(bool active) {
    if (axe)
        axe->SetActive(active);
}

void PlayerControl::StopAttrack() {
    if (!attrackControl)
        return;
    attrackControl->CanAttrack = false;
    attrackControl->StopAttrack();
}

void PlayerControl::StartAttrack() {
    if (attrackControl)
        attrackControl->CanAttrack = true;
}

void PlayerControl::JudgeAttrackTree() {
    if (attrackControl && attrackControl->IsIn)
        attrackControl->AttackCocoaTree();
}

void PlayerControl::AniAttackCocoaTree() {
    if (animator)
        animator->SetTrigger("getCocoa");
}

void PlayerControl::AniSlap() {
    if (animator)
        animator->SetTrigger("slap");
}

void PlayerControl::AniSetLayerWeight(float num) {
    if (animator)
        animator->SetLayerWeight(animator->GetLayerIndex("upper"), num);
}

void PlayerControl::Dump(nlohmann::json& out) const {
    out["playerCondition"] = ToString(playerCondition);
    out["cocoaNum"] = cocoaNum;
    out["chocoNum"] = chocoNum;
    out["nowChocolateNum"] = m_nowChocolateNum;
    out["crateFlying"] = flybox != nullptr;
}

} // namespace game
