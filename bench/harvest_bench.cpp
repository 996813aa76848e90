// Cost of the garden on the real game world: a frame of a complete garden with six trees
// growing, and one hit whose pod flies into the crate and lands, with the crate emptied once it
// is full. Counts heap allocations per iteration.
#include "bench/support/AllocationCounter.h"
#include "bench/support/GameWorld.h"

#include "app/headless/GameSession.h"
#include "game/boot/GameBoot.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench_support::Allocations;
using bench_support::ReportAllocations;

constexpr float kFrame = 1.0f / 60;

std::unique_ptr<app::GameSession> BootCompleteGarden() {
    return bench_support::BootWorld([](engine::PrefStore& store) { store.SetInt("GARDENLV", 6); });
}

void BM_CompleteGardenFrame(benchmark::State& state) {
    auto session = BootCompleteGarden();
    if (!session || game::GardenMgr::Instance().cocoaControls.size() != 6) {
        state.SkipWithError("the garden was not built");
        return;
    }
    for (int i = 0; i < 120; ++i)
        session->Step(kFrame);
    const long long before = Allocations();
    for (auto _ : state)
        session->Step(kFrame);
    ReportAllocations(state, "allocs/iter", before);
}
BENCHMARK(BM_CompleteGardenFrame);

// Puts every pod back on the tree, so each hit has one to knock off.
void Regrow(game::cocoaControl* tree) {
    for (int i = 0; i < tree->CocoaNumMax; ++i)
        tree->cocoaSum[static_cast<size_t>(i)]->SetActive(true);
    tree->nowCocoaNum = tree->CocoaNumMax;
    tree->isCocoaMax = true;
}

void BM_HitFlightAndLanding(benchmark::State& state) {
    auto session = BootCompleteGarden();
    if (!session || game::GardenMgr::Instance().cocoaControls.empty()) {
        state.SkipWithError("the garden was not built");
        return;
    }
    game::cocoaControl* tree = game::GardenMgr::Instance().cocoaControls[0];
    const glm::vec3 hitter = tree->gameObject()->transform().position() + glm::vec3(1.5f, 0, 0);
    auto cycle = [&] {
        if (tree->nowCocoaNum == 0)
            Regrow(tree);
        if (tree->isFull)
            tree->BoxClear(0);
        tree->DecreaseCocoa(hitter);
        session->Step(0.55f); // the flight lands within one long frame
    };
    for (int i = 0; i < 30; ++i) // the pod pool fills up
        cycle();
    const long long before = Allocations();
    for (auto _ : state)
        cycle();
    ReportAllocations(state, "allocs/iter", before);
}
BENCHMARK(BM_HitFlightAndLanding);

} // namespace
