/*
 * Keeps two counts over one row of slots: nowNum pieces are shown, while nowTureNum also includes
 * those still flying in. Entering the trigger starts a named repeating tick for the player, the
 * porters or a customer, and leaving it ends the tick. The player and porter ticks throw through
 * GetChocolateView, which reserves a slot and launches a flight that ends in Landed; the customer
 * tick takes shown pieces off the top. FindSlots has to run before either count is used, and the
 * reserved count is what gets stored.
 */
#include "game/market/DisplayGoodsRoot.h"

#include "game/core/LocalSave.h"
#include "game/core/SoundMgr.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/harvest/PlayerControl.h"
#include "game/harvest/UnlockPad.h"
#include "game/market/CustomerControl.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/ShelfCourier.h"
#include "game/world/PlayerMgr.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace game {

namespace {
// Each group ticks under its own name, so cancelling one leaves the other two running.
const std::string kPlayerTick = "DisplayChocolate";
const std::string kCustomerTick = "DisplayChocolateCustomer";
const std::string kPorterTick = "DisplayChocolatePorter";

// Porters walk on the workers' layer with their own tag.
ShelfCourier* PorterOf(const engine::Collider* other) {
    const engine::GameObject* go = other ? other->gameObject() : nullptr;
    if (!go || go->layer != 7 || go->tag != "porter")
        return nullptr;
    return go->GetComponent<ShelfCourier>();
}
} // namespace

void DisplayGoodsRoot::Start() {
    FindSlots();
}

// Runs once, from Start or from an earlier throw. A second run would copy the stored count into
// nowNum, showing pieces still in the air that Landed would then count again.
void DisplayGoodsRoot::FindSlots() {
    if (found_)
        return;
    found_ = true;
    engine::GameObject* shelf = gameObject()->parent();
    displayGoodsControl = shelf ? shelf->GetComponent<DisplayGoodsControl>() : nullptr;
    if (displayGoodsControl)
        bh = displayGoodsControl->bh;
    chocolateSum.clear();
    // Child order is stacking order, since slot i shows while i < nowNum. The look code is 2 * bh
    // + 1, so a shelf of kind 2 asks for 5.
    for (auto& slot : gameObject()->children()) {
        // Every slot shows the shelf's own kind.
        if (auto* look = slot->GetComponent<ChocolateEndControl>())
            look->OnStart(2 * bh + 1);
        chocolateSum.push_back(slot.get());
    }
    const int slots = static_cast<int>(chocolateSum.size());
    // nowNum is limited first because it is the lower bound of the next clamp, which must not
    // exceed slots. With 10 slots, loaded values of 12 and 4 both become 10.
    nowNum = std::clamp(nowNum, 0, slots);
    nowTureNum = std::clamp(nowTureNum, nowNum, slots);
    // A bought shelf shows again what it held when the game closed; pieces that were still in
    // the air were counted on it, and are on it now.
    if (displayGoodsControl && bh >= 1) {
        // The sibling index is part of the key, so reordering the shelves of a kind makes them
        // read each other's counts.
        countKey_ = LocalSave::NumberedKey(SHELFCHOCOLATE, bh, shelf->GetSiblingIndex());
        nowNum = nowTureNum = LocalSave::GetCount(countKey_, slots, nowTureNum);
    }
    for (int i = 0; i < slots; ++i)
        chocolateSum[static_cast<size_t>(i)]->SetActive(i < nowNum);
    // A stack without slots is Full from the start, as 0 >= 0, so the player and porter ticks
    // leave it alone.
    if (nowTureNum >= slots)
        goodsRootCondition = GoodsRootCondition::Full;
}

// The landing callbacks hold a raw pointer to this component, so none may run after it is gone.
void DisplayGoodsRoot::OnDestroy() {
    flights_.Drop();
}

void DisplayGoodsRoot::OnTriggerEnter(engine::Collider* other) {
    if (UnlockPad::IsPlayer(other)) {
        // Cancelled first so that a second entry without an exit does not leave two ticks running
        // and double the player's rate.
        CancelInvoke(kPlayerTick);
        InvokeRepeating(kPlayerTick, TickSeconds, TickSeconds, [this] { DisplayChocolate(); });
        return;
    }
    if (ShelfCourier* porter = PorterOf(other)) {
        // A porter listed twice would be asked for two pieces in one pass.
        if (std::find(porterSum.begin(), porterSum.end(), porter) != porterSum.end())
            return;
        porterSum.push_back(porter);
        // One tick serves all porters, because DisplayChocolatePorter walks the whole list itself.
        if (porterSum.size() == 1)
            InvokeRepeating(kPorterTick, TickSeconds, TickSeconds,
                            [this] { DisplayChocolatePorter(); });
        return;
    }
    CustomerControl* customer = CustomerControl::Of(other);
    if (!customer ||
        std::find(CustomerSum.begin(), CustomerSum.end(), customer) != CustomerSum.end())
        return;
    CustomerSum.push_back(customer);
    // One more pass per customer: with three of them here, each can be handed up to three
    // pieces a quarter second.
    InvokeRepeating(kCustomerTick, TickSeconds, TickSeconds,
                    [this] { DisplayChocolateCustomer(); });
}

void DisplayGoodsRoot::OnTriggerExit(engine::Collider* other) {
    if (UnlockPad::IsPlayer(other)) {
        CancelInvoke(kPlayerTick);
        return;
    }
    if (ShelfCourier* porter = PorterOf(other)) {
        auto it = std::find(porterSum.begin(), porterSum.end(), porter);
        if (it == porterSum.end())
            return;
        porterSum.erase(it);
        if (porterSum.empty())
            CancelInvoke(kPorterTick);
        return;
    }
    if (CustomerControl* customer = CustomerControl::Of(other))
        Forget(customer);
}

// MarketMgr::ForgetCustomer calls this on every stack, so a customer who is not listed here is a
// normal case. Removing the entry keeps the customer tick from following a pointer to someone
// gone.
void DisplayGoodsRoot::Forget(const CustomerControl* customer) {
    auto it = std::find(CustomerSum.begin(), CustomerSum.end(), customer);
    if (it == CustomerSum.end())
        return;
    CustomerSum.erase(it);
    if (CustomerSum.empty())
        CancelInvoke(kCustomerTick);
}

bool DisplayGoodsRoot::JudgeMax() const {
    return nowNum >= static_cast<int>(chocolateSum.size());
}

void DisplayGoodsRoot::DisplayChocolate() {
    PlayerControl* player = PlayerMgr::Instance().playerControl;
    if (goodsRootCondition == GoodsRootCondition::Full || !player || player->nowChocolateNum() <= 0)
        return;
    const int code = 2 * bh + 1;
    if (!player->GetEndChocolatebh2D(code))
        return;
    // The topmost carried piece is the start of the throw: with 3 carried, index 2. If there is no
    // such entry, the piece starts from the player's own position.
    const size_t top = static_cast<size_t>(player->nowChocolateNum() - 1);
    engine::GameObject* from =
        top < player->ChocolateEnds.size() ? player->ChocolateEnds[top] : player->gameObject();
    // The throw takes twice the kind and adds the 1 itself, which gives the same code that
    // RemoveChocolate gets.
    GetChocolateView(from->transform().position(), 2 * bh, from->transform().rotation());
    player->RemoveChocolate(code);
}

void DisplayGoodsRoot::DisplayChocolatePorter() {
    if (goodsRootCondition == GoodsRootCondition::Full)
        return;
    for (ShelfCourier* porter : porterSum) {
        // A porter still loading or asleep holds up the ones behind it.
        if (!porter->Unloading())
            return;
        // Only chocolate of this shelf's kind goes on it.
        if (porter->CarriedNum() > 0 && porter->GetEndChocolatebh2D() == bh) {
            if (engine::GameObject* from = porter->TopSlot())
                GetChocolateView(from->transform().position(), 2 * bh,
                                 from->transform().rotation());
            porter->RemoveChocolate();
            ++stockedByPorters;
        }
        // Asked again after each porter, since the piece just thrown may have reserved the last
        // slot. The next porter would otherwise lose a piece that GetChocolateView refuses.
        if (goodsRootCondition == GoodsRootCondition::Full)
            return;
    }
}

void DisplayGoodsRoot::DisplayChocolateCustomer() {
    // Only shown pieces can be handed out; those in flight do not count here.
    if (nowNum <= 0)
        return;
    // Customers are served in order of arrival, so with 2 pieces shown and 3 waiting, the last one
    // goes without in this pass.
    for (size_t i = 0; i < CustomerSum.size(); ++i) {
        CustomerControl* c = CustomerSum[i];
        if (c->chocolateBh != bh)
            continue;
        // A customer leaving disappointed blocks the pass it is met in.
        if (c->customerFace == CustomerFace::Sad)
            return;
        if (c->chocolateNowNum >= c->chocolateMaxNum)
            continue;
        engine::GameObject* slot = chocolateSum[static_cast<size_t>(nowNum - 1)];
        c->GetChocolate(slot);
        slot->SetActive(false);
        // A piece taken always frees a slot, so the stack can be stocked again.
        goodsRootCondition = GoodsRootCondition::None;
        // Both counts drop together, which keeps their difference equal to the pieces in flight: 4
        // shown and 6 reserved become 3 and 5, with 2 still coming.
        --nowNum;
        --nowTureNum;
        SaveCount();
        if (nowNum == 0)
            return;
    }
}

void DisplayGoodsRoot::GetChocolateView(const glm::vec3& startPos, int kindTimesTwo,
                                        const glm::quat& startRotation) {
    // A throw can arrive before Start has run, and the counts mean nothing until the slots are
    // known.
    FindSlots();
    const int slots = static_cast<int>(chocolateSum.size());
    if (nowTureNum >= slots)
        return;
    engine::GameObject* target = chocolateSum[static_cast<size_t>(nowTureNum)];
    // Counted on the shelf from the throw on, in the frame the carrier lets go of it.
    ++nowTureNum;
    SaveCount();
    if (nowTureNum >= slots)
        goodsRootCondition = GoodsRootCondition::Full;
    flights_.Launch(nullptr, kindTimesTwo + 1, startPos, startRotation, target,
                    [this] { Landed(); });
}

// Lets nowNum catch up with a reservation made at the throw; nowTureNum does not change, so there
// is nothing to store.
void DisplayGoodsRoot::Landed() {
    // The next shown slot, not the one aimed at: customers may have taken pieces meanwhile.
    if (nowNum < static_cast<int>(chocolateSum.size()))
        chocolateSum[static_cast<size_t>(nowNum)]->SetActive(true);
    ++nowNum;
    SoundMgr::PlayAt(Sfx::ShelfStocked, transform().position());
}

// Without a key, as on a stack with no shelf or of kind 0, the count lives only in memory.
void DisplayGoodsRoot::SaveCount() {
    if (!countKey_.empty())
        LocalSave::SetCount(countKey_, nowTureNum);
}

void DisplayGoodsRoot::Load(const nlohmann::json& v) {
    // The bound is loose because the number of slots is not known here; FindSlots narrows both
    // values to it.
    nowNum = engine::ReadWhole(v, "nowNum", nowNum, 0, 10000); // chocolate on the shelf
    nowTureNum = engine::ReadWhole(v, "nowTureNum", nowTureNum, 0, 10000);
}

void DisplayGoodsRoot::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["nowNum"] = nowNum;
    out["nowTureNum"] = nowTureNum;
    out["slots"] = chocolateSum.size();
    out["goodsRootCondition"] = goodsRootCondition == GoodsRootCondition::Full ? "Full" : "None";
    out["customers"] = CustomerSum.size();
    out["porters"] = porterSum.size();
    out["flying"] = flights_.inFlight();
}

} // namespace game
