// Cost of the workers on the real game world: a frame with every hiring slot hired at its
// cap, and one redraw of the hiring panel (done on every hire, upgrade and slot unlock). Counts
// heap allocations per iteration.
#include "bench/support/AllocationCounter.h"

#include "app/headless/GameSession.h"
#include "game/boot/GameBoot.h"
#include "game/core/LocalSave.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/EmployControl.h"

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
    engine::Log::SetConsole(false);
    app::SessionOptions options;
    options.assetRoot = game::DefaultAssetRoot("");
    std::string error;
    auto session = app::GameSession::Create(options, error);
    if (!session)
        return session;
    auto& store = session->store();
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
    for (int i = 0; i < 3; ++i)
        session->Step(kFrame);
    return session;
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
