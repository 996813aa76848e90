// Cost of the factory on the real game world: a frame with all five lines running full at the
// roaster's top level (the most pieces on the belts the rules allow), one piece's whole ride
// from the intake to its pickup, and the autopilot's own look at the world each frame. Counts
// heap allocations per iteration.
#include "bench/support/AllocationCounter.h"
#include "bench/support/GameWorld.h"

#include "app/headless/GameSession.h"
#include "app/headless/autopilot/Autopilot.h"
#include "game/boot/GameBoot.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/DisplayControl.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench_support::Allocations;
using bench_support::ReportAllocations;

constexpr float kFrame = 1.0f / 60;

std::unique_ptr<app::GameSession> Boot(const std::vector<std::pair<std::string, int>>& stored) {
    return bench_support::BootWorld([&](engine::PrefStore& store) {
        for (auto& [key, value] : stored)
            store.SetInt(key, value);
    });
}

std::vector<std::pair<std::string, int>> OpenFactory(int lines, int roasterLv, int cocoa) {
    std::vector<std::pair<std::string, int>> stored = {
        {"GARDENLV", 1}, {"FACTORYLV", lines}, {"ROASTERMPLOYLV", roasterLv}, {"COCOANUM", cocoa}};
    for (int k = 1; k <= lines; ++k)
        stored.emplace_back("ISLOCK" + std::to_string(k), 0);
    return stored;
}

// A porter's work, done by hand: the pickup is emptied so arrivals keep flying into the rack.
void EmptyPickups() {
    for (game::FactoryControl* line : game::FactoryMgr::Instance().FactoryControls) {
        game::DisplayControl* pickup = line->displayControl;
        if (!pickup || pickup->nowNum < pickup->maxNum - 2)
            continue;
        for (engine::GameObject* slot : pickup->productionSum)
            slot->SetActive(false);
        pickup->nowNum = 0;
        pickup->ReSetUI();
    }
}

int PiecesOnBelts(app::GameSession& session) {
    return static_cast<int>(session.engine().FindObjectsOfType<game::ChocolateControl>().size());
}

void BM_FiveLinesFullFrame(benchmark::State& state) {
    auto session = Boot(OpenFactory(5, 4, 100));
    game::Factory0Control* intake = game::FactoryMgr::Instance().factory0Control;
    if (!session || !intake) {
        state.SkipWithError("the factory was not built");
        return;
    }
    // Until the belts are full and every rack slot has been shown once: the first piece reaches
    // line 5's pickup in under a minute, its rack is full half a minute later.
    for (int i = 0; i < 120 * 60; ++i) {
        if (intake->cocoaNum() < 50)
            intake->SetCocoaNum(100);
        EmptyPickups();
        session->Step(kFrame);
    }
    state.counters["pieces"] = PiecesOnBelts(*session);
    const long long before = Allocations();
    for (auto _ : state) {
        if (intake->cocoaNum() < 50)
            intake->SetCocoaNum(100);
        EmptyPickups();
        session->Step(kFrame);
    }
    ReportAllocations(state, "allocs/iter", before);
}
BENCHMARK(BM_FiveLinesFullFrame)->Unit(benchmark::kMicrosecond);

// One piece released onto the belt with the factory otherwise idle, every frame of its ride
// until its pickup has it; "ride_s" is the simulated time of the ride.
void BM_PieceRide(benchmark::State& state) {
    const int line = static_cast<int>(state.range(0));
    auto session = Boot(OpenFactory(line, 0, 0));
    game::FactoryMgr& factory = game::FactoryMgr::Instance();
    game::Factory0Control* intake = factory.factory0Control;
    if (!session || !intake) {
        state.SkipWithError("the factory was not built");
        return;
    }
    game::DisplayControl* pickup =
        factory.FactoryControls[static_cast<size_t>(line - 1)]->displayControl;
    // Pieces are dealt in turn; the last line's turn comes after all the others.
    auto ride = [&]() -> int {
        intake->ShutNowNum = line;
        const int had = pickup->nowNum + pickup->refusedNum;
        intake->CreateLongChocolate();
        int frames = 0;
        while (pickup->nowNum + pickup->refusedNum == had && frames < 60 * 600) {
            session->Step(kFrame);
            ++frames;
        }
        EmptyPickups();
        return frames;
    };
    for (int i = 0; i < 3; ++i) // the pools hold a piece, a marker and a flying model
        ride();
    int frames = 0;
    const long long before = Allocations();
    for (auto _ : state)
        frames = ride();
    ReportAllocations(state, "allocs/iter", before);
    state.counters["ride_s"] = frames * kFrame;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_PieceRide)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

struct NullStream : std::ostream {
    NullStream() : std::ostream(nullptr) {}
};

// The autopilot's look and steer alone, over a whole session from a fresh store: buying the
// tree, two crates into the factory, collecting chocolate. Each iteration is one frame; the
// game's own frame runs outside the count.
void BM_AutopilotLook(benchmark::State& state) {
    auto session = Boot({});
    if (!session) {
        state.SkipWithError("the game did not start");
        return;
    }
    NullStream quiet;
    app::Autopilot pilot(quiet);
    long long pilotAllocs = 0;
    int framesAllocating = 0;
    for (auto _ : state) {
        const double t = session->PlayTime().value_or(0.0);
        const long long before = Allocations();
        pilot.BeforeFrame(t);
        pilotAllocs += Allocations() - before;
        framesAllocating += Allocations() > before ? 1 : 0;
        state.PauseTiming();
        session->Step(kFrame);
        state.ResumeTiming();
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(pilotAllocs), benchmark::Counter::kAvgIterations);
    // A walk's first frame puts the finger down, and the press finds what lies under it.
    state.counters["frames_allocating"] = framesAllocating;
    state.counters["milestones"] = static_cast<double>(pilot.pilot().milestoneCount());
}
// 120 s of play: the whole loop up to the chocolate on the back.
BENCHMARK(BM_AutopilotLook)->Iterations(120 * 60)->Unit(benchmark::kMicrosecond);

} // namespace
