/*
 * Runs the player's hands as a small state machine: free, crate in flight, crate on the back, or
 * chocolates on the stack. AddBox starts a crate's flight, whose end leads through RecycleBox to
 * LandCrate; UseBox throws the contents and frees the hands. Chocolates enter through
 * CarryChocolates and leave through RemoveChocolate. These steps also write the store, from which
 * RestoreCarry rebuilds the state at start. A chocolate's code is 2 * kind + 1, and halving it as
 * an integer gives the kind back.
 */
#include "game/harvest/PlayerControl.h"

#include "game/core/EMath.h"
#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/Send.h"
#include "game/core/Util.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/harvest/AttrackControl.h"
#include "game/harvest/CocoaThrow.h"
#include "game/harvest/WoodBacketControl.h"

#include "engine/anim/Animator.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace game {

namespace {
constexpr size_t kSlots = 5;       // the stack's slots on the back
constexpr int kChocolateKinds = 5; // kinds 1 to 5

// The slots' keys, made once so that a piece picked up or put down builds no text.
const std::array<std::string, kSlots>& ChocolateKeys() {
    static const std::array<std::string, kSlots> keys = [] {
        std::array<std::string, kSlots> made;
        for (size_t i = 0; i < kSlots; ++i)
            made[i] =
                LocalSave::NumberedKey(PlayerControl::PLAYERCARRYCHOCOLATE, static_cast<int>(i));
        return made;
    }();
    return keys;
}
} // namespace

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
            chocolateEndControls.push_back(slot->GetComponent<ChocolateEndControl>());
            // Its looks are listed now, not with the first piece carried.
            if (chocolateEndControls.back())
                chocolateEndControls.back()->FindLooks();
        }
    }
    chocoNum.reserve(ChocolateEnds.size()); // what the hands hold, one a slot
    cocoaSum.clear();
    // The pieces are the children of the crate's first child; UseBox throws them in this order.
    if (Box && Box->childCount() > 0)
        for (auto& piece : Box->GetChild(0)->children())
            cocoaSum.push_back(piece.get());
    // This comes last because restoring uses the slots, the crate, the animator and the attack
    // control found above.
    RestoreCarry();
}

// Empty slots are skipped, so the stack closes up: stored kinds 2, 0, 1 become codes 5 and 3 in
// the first two slots. A crate is restored only when no chocolate was found.
void PlayerControl::RestoreCarry() {
    const size_t slots = std::min(ChocolateEnds.size(), kSlots);
    std::array<int, kSlots> codes{};
    size_t carried = 0;
    for (size_t i = 0; i < slots; ++i)
        if (const int kind = LocalSave::GetCount(ChocolateKeys()[i], kChocolateKinds, 0); kind > 0)
            codes[carried++] = 2 * kind + 1;
    const int cocoa = LocalSave::GetCount(PLAYERCARRYCOCOA, CrateCocoaMax, 0);
    if (carried > 0) {
        // Hands hold a crate or chocolate, never both; only a damaged store says so.
        if (cocoa > 0)
            engine::Log::Warning(std::string("stored \"") + PLAYERCARRYCOCOA + "\" " +
                                 std::to_string(cocoa) +
                                 " beside carried chocolate: the chocolate is kept");
        CarryChocolates(std::span<const int>(codes.data(), carried));
        // In play the slot shows once the piece thrown to it lands; these are there already.
        for (size_t i = 0; i < carried; ++i)
            ChocolateEnds[i]->SetActive(true);
    } else if (cocoa > 0) {
        // LandCrate leaves the axe and the attack as they are, so both are put away here first.
        StopAttrack();
        AxeActive(false);
        LandCrate(cocoa);
    }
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

// Sends the kinds of up to five slots, with 0 for an empty one: codes 5 and 3 go out as 2, 1, 0,
// 0, 0. The codes are read from the slots' controls, so callers refresh those through
// SetChocolateUI first. An unchanged count sends nothing.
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

// With no slots found the stack counts as full, so no chocolate is picked up.
bool PlayerControl::SearchChocolateMax() const {
    return m_nowChocolateNum >= static_cast<int>(ChocolateEnds.size());
}

void PlayerControl::IsCarryChocolate(int bh) {
    if (SearchChocolateMax())
        return;
    CarryChocolates(std::span<const int>(&bh, 1));
}

// Codes beyond the free room are dropped: with three of five slots taken, three new codes add two.
// The count stays at its old value until the end, which is why the room test adds `added`, and a
// whole batch is announced with one message.
void PlayerControl::CarryChocolates(std::span<const int> codes) {
    playerCondition = PlayerCondition::CarryChocolate;
    AxeActive(false);
    SetCarrying(true);
    int added = 0;
    for (int code : codes)
        if (m_nowChocolateNum + added < static_cast<int>(ChocolateEnds.size())) {
            chocoNum.push_back(code);
            ++added;
        }
    SetChocolateUI();
    SaveChocolates();
    SetNowChocolateNum(m_nowChocolateNum + added);
}

// Writes every slot, with 0 past the end of the stack, so a removed piece doesn't come back at the
// next start.
void PlayerControl::SaveChocolates() const {
    for (size_t i = 0; i < kSlots; ++i)
        LocalSave::SetCount(ChocolateKeys()[i], i < chocoNum.size() ? chocoNum[i] / 2 : 0);
}

bool PlayerControl::GetEndChocolatebh2D(int _bh) const {
    return std::find(chocoNum.begin(), chocoNum.end(), _bh) != chocoNum.end();
}

// Erases the first piece with this code; those behind it move one slot forward, and the refreshed
// slots and the store follow that new order.
void PlayerControl::RemoveChocolate(int bh) {
    if (m_nowChocolateNum <= 0)
        return;
    if (auto it = std::find(chocoNum.begin(), chocoNum.end(), bh); it != chocoNum.end())
        chocoNum.erase(it);
    // The count is lowered only at the end, so 1 here means the last piece is leaving and the
    // hands become free.
    if (m_nowChocolateNum == 1) {
        SetCarrying(false);
        playerCondition = PlayerCondition::CutTree;
    }
    SetChocolateUI();
    SaveChocolates();
    SetNowChocolateNum(m_nowChocolateNum - 1);
}

// A filled slot gets its code here but isn't switched on, since it shows only when the thrown
// piece lands. Slots past the end of the stack are hidden.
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

// Sends a pooled crate from `startPos` to the place of the crate on the back. The state changes at
// once, so a second call during the flight is turned away by the test below.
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
    // The start was set in world space and is read back in the player's space, so the flight
    // follows a player who keeps walking.
    const glm::vec3 start = crate->transform().localPosition();
    const glm::vec3 end = Box->transform().localPosition();
    engine::DOLocalRotate(crate->transform(), Box->transform().localEulerAngles(), 0.4f);
    engine::Transform* tr = &crate->transform();
    flybox = engine::DOValue(0.0f, 1.0f, 0.5f, [tr, start, end](float t) {
                 tr->SetLocalPosition(EMath::Parabola(start, end, 1.0f, t));
             })->SetLink(crate);
    playerCondition = PlayerCondition::CarryFlyCocoa;
    // Counted on the back from the hand-over on, in the frame the tree's crate is emptied.
    LocalSave::SetCount(PLAYERCARRYCOCOA, nowNum);
    flybox->OnComplete([this, crate, nowNum] { RecycleBox(crate, nowNum); });
}

// The flying crate goes back to the pool and the fixed crate on the back takes its place with the
// same number of pieces.
void PlayerControl::RecycleBox(engine::GameObject* ObjectGo, int nowNum) {
    flybox.reset();
    ObjectPool::Instance().Recycle(ObjectGo, true);
    LandCrate(nowNum);
}

// Shared by the end of a flight and the restore at start. The count and the state are set before
// the message, so listeners find them up to date.
void PlayerControl::LandCrate(int nowNum) {
    if (Box) {
        if (auto* wood = Box->GetComponent<WoodBacketControl>())
            wood->OnStart(nowNum);
        Box->SetActive(true);
    }
    cocoaNum = nowNum;
    playerCondition = PlayerCondition::CarryCocoa;
    LocalSave::SetCount(PLAYERCARRYCOCOA, nowNum);
    Send::SendMsg(SendType::ChocoaCarryChange, nowNum);
    SetCarrying(true);
}

// The number of pods is limited by the pieces the crate model has: with 10 cocoa and 8 pieces,
// eight fly. The hands are then freed at once, without waiting for the pods to land.
void PlayerControl::UseBox(const glm::vec3& EndPos) {
    const int pieces = std::min(cocoaNum, static_cast<int>(cocoaSum.size()));
    for (int i = 0; i < pieces; ++i)
        ThrowCocoaPiece(cocoaSum[static_cast<size_t>(i)], EndPos);
    ReSetCondition0();
}

void PlayerControl::ReSetCondition0() {
    // This test has to come before the state is reset below; the zero is announced only if a crate
    // had landed.
    if (playerCondition == PlayerCondition::CarryCocoa)
        Send::SendMsg(SendType::ChocoaCarryChange, 0);
    if (Box)
        Box->SetActive(false);
    SetCarrying(false);
    playerCondition = PlayerCondition::CutTree;
    // The intake counts the crate's cocoa in this same frame.
    LocalSave::SetCount(PLAYERCARRYCOCOA, 0);
    AxeActive(true);
    if (attrackControl)
        attrackControl->CanAttrack = true;
}

// Besides answering, this switches the attack: off and stopped with a load on the back, allowed
// otherwise. A crate still in flight gives false; IsCrateFlying tells that case.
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

// Withdraws the permission to attack and also ends an attack under way; StartAttrack only gives
// the permission back.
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

// Called from the clip at the moment of the blow, so a hit counts only if `IsIn` holds then, not
// when the swing began.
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

// The layer is looked up by name on each call, so reordering the animator's layers doesn't matter,
// but renaming "upper" does.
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
