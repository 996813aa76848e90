/*
 * Registers the market's component types with the engine's registry in a single call, each under a
 * string name with a list of keys.
 */
#include "game/market/MarketComponents.h"

#include "game/market/CounterControl.h"
#include "game/market/CounterLockTrigger.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/CounterworkTrigger.h"
#include "game/market/CustomerControl.h"
#include "game/market/DiaControl.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/DisplayGoodsSignTrigger.h"
#include "game/market/DoorControl.h"
#include "game/market/IncomeNumControl.h"
#include "game/market/MarketControl.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void RegisterMarketComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<MarketControl>("MarketControl", {});
    // The list follows what the type's Load reads: here bh, which MarketControl::InitMarket later
    // overwrites with the number of the shelf's group.
    ComponentRegistry::Register<DisplayGoodsControl>("DisplayGoodsControl", {"bh"});
    // A key read by Load and its entry here should change together. The stack's own bh is not a
    // key, because FindSlots takes it from the shelf.
    ComponentRegistry::Register<DisplayGoodsRoot>("DisplayGoodsRoot", {"nowNum", "nowTureNum"});
    ComponentRegistry::Register<DisplayGoodsSignTrigger>("DisplayGoodsSignTrigger", {});
    ComponentRegistry::Register<CustomerControl>("CustomerControl", {});
    ComponentRegistry::Register<DiaControl>("DiaControl", {"maxTime", "onceTime"});
    ComponentRegistry::Register<CounterControl>("CounterControl", {});
    ComponentRegistry::Register<CounterOne>("CounterOne", {"bh"});
    ComponentRegistry::Register<CounterLockTrigger>("CounterLockTrigger", {});
    ComponentRegistry::Register<CounterUnLockTrigger>("CounterUnLockTrigger",
                                                      {"bh", "speed", "maxtime"});
    ComponentRegistry::Register<CounterworkTrigger>("CounterworkTrigger", {});
    ComponentRegistry::Register<CounterupLvTrigger>("CounterupLvTrigger", {});
    ComponentRegistry::Register<IncomeNumControl>("IncomeNumControl", {});
    // The name repeats the type's TypeName() string; the two door types share a header but
    // register separately.
    ComponentRegistry::Register<DoorControl>("DoorControl", {});
    ComponentRegistry::Register<AutoDoorControl>("AutoDoorControl", {});
}

} // namespace game
