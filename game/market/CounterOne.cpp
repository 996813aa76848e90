#include "game/market/CounterOne.h"

#include "game/market/CounterLockTrigger.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/MarketMgr.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

namespace game {

const char* ToString(CounterCondition c) {
    switch (c) {
    case CounterCondition::None:
        return "None";
    case CounterCondition::Lock:
        return "Lock";
    case CounterCondition::UnLock:
        return "UnLock";
    }
    // Reached when the value is none of the named conditions.
    return "?";
}

void CounterOne::Start() {
    FindParts();
    SetView();
}

void CounterOne::FindParts() {
    if (found_)
        return;
    found_ = true;
    Lock = gameObject()->Find("Lock");
    UnLock = gameObject()->Find("UnLock");
    counterUnLockTrigger = UnLock ? UnLock->GetComponent<CounterUnLockTrigger>() : nullptr;
    pad_ = Lock ? Lock->GetComponent<CounterLockTrigger>() : nullptr;
}

void CounterOne::SetView() {
    FindParts();
    // Counter 1 stays hidden at five chocolate shelves and appears at six; any other number skips
    // the test.
    const bool forSale = counterCondition == CounterCondition::Lock &&
                         (bh != 1 || MarketMgr::Instance().ReturnDisplayChocolateNum() > 5);
    if (Lock)
        Lock->SetActive(forSale);
    if (UnLock)
        UnLock->SetActive(counterCondition == CounterCondition::UnLock);
    // Both counters' pads ask the one stored counter price, which the first purchase raised.
    if (forSale && pad_)
        pad_->ReSetUI();
}

void CounterOne::Load(const nlohmann::json& v) {
    // The line, kind or counter it stands for: there are five lines and kinds, fewer counters.
    bh = engine::ReadWhole(v, "bh", bh, 0, 5);
}

void CounterOne::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["counterCondition"] = ToString(counterCondition);
}

} // namespace game
