/*
 * Sells a shelf through the payment handling of MarketPad. Start hands the pad two callbacks: one
 * writes the amount still owed to MarketMgr, the other runs Bought once the price is paid. Price
 * and FullPrice read the same manager, whose arrays start at 0 while kinds start at 1.
 */
#include "game/market/DisplayGoodsSignTrigger.h"

#include "game/market/DisplayGoodsControl.h"
#include "game/market/MarketMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/physics/CharacterController.h"

#include <nlohmann/json.hpp>

namespace game {

void DisplayGoodsSignTrigger::Start() {
    engine::GameObject* shelf = gameObject()->parent();
    displayGoodsControl = shelf ? shelf->GetComponent<DisplayGoodsControl>() : nullptr;
    bh = displayGoodsControl ? displayGoodsControl->bh : 0;
    // The market keeps the amount still owed, under the kind's key.
    InitPad(
        "Unlock/num", shelf ? shelf->Find("modelA") : nullptr,
        shelf ? shelf->Find("model") : nullptr,
        [this](int owed) {
            if (bh >= 1)
                MarketMgr::Instance().ChangeChocolateMoney(bh - 1, owed);
        },
        [this] { Bought(); });
}

// What is still owed; a kind outside 1 to KindCount costs 0.
int DisplayGoodsSignTrigger::Price() const {
    const auto& money = MarketMgr::Instance().chocolateMoney();
    return bh >= 1 && bh <= MarketMgr::KindCount ? money[static_cast<size_t>(bh - 1)] : 0;
}

// The undiminished price, worked out from the shelves already bought: kind 2 with 3 bought gives
// 50 * 2 * 3 + 30 = 330.
int DisplayGoodsSignTrigger::FullPrice() const {
    const auto& bought = MarketMgr::Instance().chocolateNum();
    return bh >= 1 && bh <= MarketMgr::KindCount
               ? MarketMgr::ShelfPrice(bh, bought[static_cast<size_t>(bh - 1)])
               : 0;
}

void DisplayGoodsSignTrigger::Bought() {
    MarketMgr& market = MarketMgr::Instance();
    if (!displayGoodsControl || bh < 1)
        return;
    // Set before the count changes, because ChangeChocolateNum redraws the counters, and bought
    // shelves are counted by this condition.
    displayGoodsControl->displayGoodsCondition = DisplayGoodsCondition::UnLock;
    market.ChangeChocolateNum(bh - 1, market.chocolateNum()[static_cast<size_t>(bh - 1)] + 1);
    // The player lands in the new shelf's stack volume, so stocking starts at once.
    PlayerMgr& player = PlayerMgr::Instance();
    if (player.Player && displayGoodsControl->PlayerPos) {
        engine::CharacterController* body = player.characterController;
        if (body)
            body->SetEnabled(false);
        player.Player->transform().SetPosition(
            displayGoodsControl->PlayerPos->transform().position());
        if (body)
            body->SetEnabled(true);
    }
    displayGoodsControl->SetView();
    ReSetUI0();
}

void DisplayGoodsSignTrigger::Dump(nlohmann::json& out) const {
    MarketPad::Dump(out);
    out["bh"] = bh;
}

} // namespace game
