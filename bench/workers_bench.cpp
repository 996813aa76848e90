// Cost of the workers on the real game world: a frame with every hiring slot hired at its
// cap, the same with every worker busy (all five lines running, the market at its cap), and
// one redraw of the hiring panel (done on every hire, upgrade and slot unlock). Counts
// heap allocations per iteration.
#include "bench/support/AllocationCounter.h"
#include "bench/support/GameWorld.h"

#include "app/headless/GameSession.h"
#include "game/boot/GameBoot.h"
#include "game/core/LocalSave.h"
#include "game/market/CustomerMgr.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/EmployControl.h"
#include "game/workers/EmployFarmerControl.h"
#include "game/workers/EmployPorterControl.h"
#include "game/workers/FarmerControl.h"
#include "game/workers/PorterControl.h"

#include "engine/log/Log.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench_support::Allocations;
using bench_support::ReportAllocations;

constexpr float kFrame = 1.0f / 60;

// Four farmers, five porters and two sellers, each at its kind's highest level.
std::unique_ptr<app::GameSession> BootEveryWorkerHired() {
    return bench_support::BootWorld([](engine::PrefStore& store) {
        store.SetInt("GARDENLV", 6);
        store.SetInt("EMPLOYOBJ", 4);
        store.SetInt("LOCKPORTERNUM", 5);
        store.SetInt("LOCKSELLERNUM", 2);
        const struct {
            const char* prefix;
            int slots;
            int cap;
        } kinds[] = {{"FARMEREMPLOYLV", 4, 6}, {"PORTEREMPLOYLV", 5, 5}, {"SELLEREMPLOYLV", 2, 3}};
        for (const auto& k : kinds)
            for (int s = 1; s <= k.slots; ++s)
                store.SetInt(game::LocalSave::NumberedKey(k.prefix, s), k.cap);
    });
}

bool EveryWorkerHired() {
    game::BattleWindow* hud = game::BattleWindow::Instance();
    if (!hud)
        return false;
    for (int page = 0; page <= game::BattleWindow::SellerPage; ++page)
        for (size_t n = 0; n < hud->SlotViews(page).size(); ++n)
            if (!hud->Station(page, static_cast<int>(n))->Worker())
                return false;
    return true;
}

void BM_EveryWorkerHiredFrame(benchmark::State& state) {
    auto session = BootEveryWorkerHired();
    if (!session || !EveryWorkerHired()) {
        state.SkipWithError("not every worker was hired");
        return;
    }
    for (int i = 0; i < 120; ++i)
        session->Step(kFrame);
    const long long before = Allocations();
    for (auto _ : state)
        session->Step(kFrame);
    ReportAllocations(state, "allocs/iter", before);
}
BENCHMARK(BM_EveryWorkerHiredFrame);

// Every slot hired at its cap in a world where each has work: six trees, five lines, every
// shelf and both counters bought.
std::unique_ptr<app::GameSession> BootEveryWorkerBusy() {
    engine::Log::SetConsole(false);
    return bench_support::BootWorld([](engine::PrefStore& store) {
        store.SetInt("GARDENLV", 6);
        store.SetInt("EMPLOYOBJ", 4);
        store.SetInt("FACTORYLV", 5);
        const int shelves[] = {6, 4, 3, 2, 1};
        for (int k = 1; k <= 5; ++k) {
            store.SetInt("ISLOCK" + std::to_string(k), 0);
            store.SetInt("CHOCOLATENUM" + std::to_string(k), shelves[k - 1]);
            store.SetInt("CHOCOLATEMONEY" + std::to_string(k),
                         game::MarketMgr::ShelfPrice(k, shelves[k - 1]));
        }
        store.SetInt("COUNTERLV", 2);
        store.SetInt("COUNTERMONEY", game::MarketMgr::CounterPrice(2));
        store.SetInt("ENDNOW", 1);
        store.SetInt("LOCKPORTERNUM", 5);
        store.SetInt("LOCKSELLERNUM", 2);
        for (int s = 1; s <= 4; ++s)
            store.SetInt(game::LocalSave::NumberedKey("FARMEREMPLOYLV", s), 6);
        for (int s = 1; s <= 5; ++s)
            store.SetInt(game::LocalSave::NumberedKey("PORTEREMPLOYLV", s), 5);
        for (int s = 1; s <= 2; ++s)
            store.SetInt(game::LocalSave::NumberedKey("SELLEREMPLOYLV", s), 3);
    });
}

void BM_EveryWorkerBusyFrame(benchmark::State& state) {
    auto session = BootEveryWorkerBusy();
    if (!session || !EveryWorkerHired()) {
        state.SkipWithError("not every worker was hired");
        return;
    }
    // Three minutes of play: crates delivered, lines running, porters on their rounds and the
    // customers at their cap, so every pool has reached its working size.
    for (int f = 0; f < 60 * 180; ++f)
        session->Step(kFrame);
    game::BattleWindow* hud = game::BattleWindow::Instance();
    int carrying = 0;
    const long long before = Allocations();
    for (auto _ : state) {
        session->Step(kFrame);
        for (const auto& slot : hud->employFarmerControls)
            carrying += slot->farmerControl && slot->farmerControl->hasBox;
        for (const auto& slot : hud->employPorterControls)
            carrying += slot->porterControl && slot->porterControl->nowNum > 0;
    }
    ReportAllocations(state, "allocs/frame", before);
    // Workers carrying something, on average over the measured frames.
    state.counters["carrying"] = benchmark::Counter(carrying, benchmark::Counter::kAvgIterations);
    state.counters["customers"] =
        static_cast<double>(game::CustomerMgr::Instance().CustomerSum.size());
}
BENCHMARK(BM_EveryWorkerBusyFrame)->Unit(benchmark::kMicrosecond);

void BM_HiringPanelRedraw(benchmark::State& state) {
    auto session = BootEveryWorkerHired();
    game::BattleWindow* hud = game::BattleWindow::Instance();
    if (!session || !hud) {
        state.SkipWithError("no HUD");
        return;
    }
    const long long before = Allocations();
    for (auto _ : state)
        hud->ReSetEmployUI();
    ReportAllocations(state, "allocs/iter", before);
}
BENCHMARK(BM_HiringPanelRedraw);

} // namespace
