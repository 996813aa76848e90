// Cost of the market on the real game world: a frame with every shelf and both counters bought,
// shelves kept stocked, the player working counter 0 and a seller counter 1, and customers at
// their cap walking, taking, queuing, paying and leaving; and one customer planning its way from
// the entrance to the far kind-5 shelf. Counts heap allocations per iteration.
#include "bench/support/AllocationCounter.h"
#include "bench/support/GameWorld.h"

#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/CustomerMgr.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/MarketMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench_support::Allocations;
using bench_support::ReportAllocations;

constexpr float kFrame = 1.0f / 60;

std::unique_ptr<app::GameSession> BootFullMarket() {
    return bench_support::BootWorld([](engine::PrefStore& store) {
        const int shelves[] = {6, 4, 3, 2, 1};
        for (int k = 1; k <= 5; ++k) {
            store.SetInt("CHOCOLATENUM" + std::to_string(k), shelves[k - 1]);
            store.SetInt("CHOCOLATEMONEY" + std::to_string(k),
                         game::MarketMgr::ShelfPrice(k, shelves[k - 1]));
        }
        store.SetInt("COUNTERLV", 2);
        store.SetInt("COUNTERMONEY", game::MarketMgr::CounterPrice(2));
        store.SetInt("ENDNOW", 1); // the guide is over: customers want 2 to 5 of any kind
    });
}

// Tops every bought shelf up, one piece per shelf, as the player and porters would.
void Restock() {
    for (game::DisplayGoodsControl* shelf : game::MarketMgr::Instance().displayGoodsControls) {
        game::DisplayGoodsRoot* stack = shelf ? shelf->displayGoodsRoot : nullptr;
        if (!stack || shelf->displayGoodsCondition != game::DisplayGoodsCondition::UnLock)
            continue;
        if (stack->nowTureNum < static_cast<int>(stack->chocolateSum.size()))
            stack->GetChocolateView(stack->transform().position() + glm::vec3(0, 1, 0),
                                    2 * shelf->bh);
    }
}

void BM_FullMarketFrame(benchmark::State& state) {
    auto session = BootFullMarket();
    game::MarketMgr& market = game::MarketMgr::Instance();
    if (!session || market.ReturnDisplayChocolateNum() != 16 || !market.counterControl ||
        market.counterControl->counterOnes.size() != 2) {
        state.SkipWithError("the full market was not built");
        return;
    }
    game::CounterControl* checkout = market.counterControl;
    // The player works counter 0; counter 1 has its seller.
    game::PlayerMgr::Instance().Player->transform().SetPosition(
        checkout->counterOnes[0]->gameObject()->transform().position());
    checkout->counterOnes[1]->counterUnLockTrigger->SetSellerLevel(3);
    // Long enough for the cap to fill and the pools of customers, pieces and income numbers
    // to reach their working size.
    for (int f = 0; f < 60 * 180; ++f) {
        if (f % 30 == 0)
            Restock();
        session->Step(kFrame);
    }
    game::CustomerMgr& customers = game::CustomerMgr::Instance();
    int frame = 0;
    const int servedBefore = customers.recycled;
    const long long before = Allocations();
    for (auto _ : state) {
        if (++frame % 30 == 0)
            Restock();
        session->Step(kFrame);
    }
    ReportAllocations(state, "allocs/frame", before);
    state.counters["customers"] = static_cast<double>(customers.CustomerSum.size());
    state.counters["cap"] = customers.CustomerNumMax;
    state.counters["left"] = customers.recycled - servedBefore;
}
BENCHMARK(BM_FullMarketFrame)->Unit(benchmark::kMicrosecond);

// One customer's way from the entrance to the kind-5 shelf at the far left wall, round both
// gondolas: the plan SetDestination makes at once.
void BM_CustomerPathToFarShelf(benchmark::State& state) {
    auto session = BootFullMarket();
    game::CustomerMgr& customers = game::CustomerMgr::Instance();
    game::MarketMgr& market = game::MarketMgr::Instance();
    customers.waitTime = 1e9f;
    customers.CustomerNumMax = 100;
    customers.AddCustomer();
    if (!session || customers.CustomerSum.empty() || market.nowShelfs.size() != 5) {
        state.SkipWithError("no customer to walk");
        return;
    }
    engine::GameObject* go = customers.CustomerSum.back();
    session->Step(kFrame);
    auto* agent = go->GetComponent<engine::NavMeshAgent>();
    const glm::vec3 entrance{3.0f, 0.0f, 6.0f};
    const glm::vec3 farShelf = market.nowShelfs[4].CustomerPos[0]->transform().position();
    agent->Warp(entrance);
    if (!agent->SetDestination(farShelf)) {
        state.SkipWithError("no way to the kind-5 shelf");
        return;
    }
    const long long before = Allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(agent->SetDestination(farShelf));
    ReportAllocations(state, "allocs/plan", before);
    state.counters["metres"] = agent->remainingDistance();
}
BENCHMARK(BM_CustomerPathToFarShelf)->Unit(benchmark::kMicrosecond);

} // namespace
