/*
 * Sells a market counter through the shared pad: the amount owed lives in MarketMgr, and a
 * finished purchase unlocks the parent counter and raises the market's counter level.
 */
#include "game/market/CounterLockTrigger.h"

#include "game/market/CounterOne.h"
#include "game/market/MarketMgr.h"

#include "engine/core/GameObject.h"

namespace game {

void CounterLockTrigger::Start() {
    engine::GameObject* counter = gameObject()->parent();
    counterOne = counter ? counter->GetComponent<CounterOne>() : nullptr;
    // Both counters' pads share the one price the market keeps.
    InitPad(
        "Sign/Unlock/num", gameObject()->Find("modelA"),
        counter ? counter->Find("MoneyEndPos") : nullptr,
        [](int owed) { MarketMgr::Instance().SetcounterMoney(owed); }, [this] { Bought(); });
}

int CounterLockTrigger::Price() const {
    return MarketMgr::Instance().counterMoney();
}

// Looked up from the current counter level, so it changes once Bought has raised that level.
int CounterLockTrigger::FullPrice() const {
    return MarketMgr::CounterPrice(MarketMgr::Instance().counterLv());
}

void CounterLockTrigger::Bought() {
    MarketMgr& market = MarketMgr::Instance();
    if (counterOne)
        counterOne->counterCondition = CounterCondition::UnLock;
    market.SetcounterLv(market.counterLv() + 1);
    // Redrawn after the condition and level are set, so the view can show both.
    market.ReSetCounterView();
    ReSetUI0();
}

} // namespace game
