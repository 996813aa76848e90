// Navigation on the real world: the game is started headless (its templates as they ship), the
// market gets the furniture the shelves and counters stand for when all are bought, and then:
// the whole navigation mesh is built again; one customer's way is planned; 30 walkers walk for a
// frame; a piece is bought (switched on) and the mesh cut again round it.
#include "bench/support/AllocationCounter.h"

#include "app/headless/GameSession.h"
#include "game/boot/GameBoot.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60;

// The boxes the bought shelves and counters bring (the two gondolas, the wall shelf of kind 5,
// the two desks), from the world layout.
struct Piece {
    glm::vec3 at, size;
};
const Piece kFurniture[] = {
    {{-2.4f, 0, -2.75f}, {1.6f, 1.0f, 12.3f}}, {{-8.0f, 0, -3.8f}, {1.6f, 1.0f, 6.0f}},
    {{-12.4f, 0, -1.7f}, {0.8f, 1.0f, 1.8f}},  {{6.85f, 0, -8.75f}, {1.9f, 1.0f, 0.3f}},
    {{6.85f, 0, -5.1f}, {1.9f, 1.0f, 0.3f}},
};

// Where customers go: the entrance, a stand point of every kind, the queue places, the exit.
const glm::vec3 kStops[] = {
    {3, 0, 6},         {-0.8f, 0, -8.0f},  {-0.8f, 0, 2.5f}, {-4.0f, 0, -5.9f}, {-6.4f, 0, -3.8f},
    {-9.6f, 0, -1.7f}, {-11.2f, 0, -1.7f}, {5.2f, 0, -8.2f}, {2.4f, 0, -4.55f}, {35, 0, 0}};

struct World {
    std::unique_ptr<app::GameSession> session;
    engine::NavMeshScene* nav = nullptr;
    std::vector<engine::GameObject*> furniture;

    World() {
        engine::Log::SetConsole(false);
        app::SessionOptions options;
        options.assetRoot = game::DefaultAssetRoot("");
        std::string error;
        session = app::GameSession::Create(options, error);
        if (!session)
            return;
        for (int f = 0; f < 600 && !session->InPlay(); ++f)
            session->Step(kDt);
        nav = &engine::NavMeshScene::Of(session->engine());
        for (const Piece& p : kFurniture) {
            engine::GameObject* go = engine::GameObject::Create("furniture");
            go->transform().SetLocalPosition(p.at);
            auto* o = go->AddComponent<engine::NavMeshObstacle>();
            o->center = {0, p.size.y / 2, 0};
            o->size = p.size;
            furniture.push_back(go);
        }
        nav->UpdateMesh();
    }
    bool ok(benchmark::State& state) const {
        if (!nav)
            state.SkipWithError("the game did not start");
        return nav != nullptr;
    }
};

// The whole mesh of the world, from nothing (new settings, the same values, drop every tile).
void BM_NavMeshBuildWholeWorld(benchmark::State& state) {
    World w;
    if (!w.ok(state))
        return;
    for (auto _ : state) {
        w.nav->SetSettings(w.nav->settings());
        w.nav->UpdateMesh();
    }
    state.counters["tiles"] = w.nav->tileCount();
    state.counters["polygons"] = w.nav->polygonCount();
}
BENCHMARK(BM_NavMeshBuildWholeWorld)->Unit(benchmark::kMillisecond);

// A shelf bought (its box switched on) and the mesh cut round it, and sold back.
void BM_NavMeshPieceSwitchedOn(benchmark::State& state) {
    World w;
    if (!w.ok(state))
        return;
    engine::GameObject* shelf = w.furniture[2];
    const int before = w.nav->tilesBuilt();
    bool on = true;
    for (auto _ : state) {
        on = !on;
        shelf->SetActive(on);
        w.nav->UpdateMesh();
    }
    state.counters["tiles_per_change"] = benchmark::Counter(
        static_cast<double>(w.nav->tilesBuilt() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NavMeshPieceSwitchedOn)->Unit(benchmark::kMicrosecond);

// One customer's way planned: from the entrance to the far aisle, then out to the exit.
void BM_NavSetDestination(benchmark::State& state) {
    World w;
    if (!w.ok(state))
        return;
    engine::GameObject* go = engine::GameObject::Create("customer");
    auto* agent = go->AddComponent<engine::NavMeshAgent>();
    const long long allocations = bench_support::Allocations();
    for (auto _ : state) {
        agent->Warp({3, 0, 6});
        benchmark::DoNotOptimize(agent->SetDestination({-11.2f, 0, -1.7f}));
        agent->Warp({-11.2f, 0, -1.7f});
        benchmark::DoNotOptimize(agent->SetDestination({35, 0, 0}));
    }
    state.SetItemsProcessed(state.iterations() * 2);
    bench_support::ReportAllocations(state, "allocs", allocations);
}
BENCHMARK(BM_NavSetDestination)->Unit(benchmark::kMicrosecond);

// 30 walkers going from stop to stop round the market; one navigation step of one frame each.
void BM_NavCrowdStep30(benchmark::State& state) {
    World w;
    if (!w.ok(state))
        return;
    constexpr int kWalkers = 30;
    constexpr int kStopCount = static_cast<int>(std::size(kStops));
    std::vector<engine::NavMeshAgent*> walkers;
    std::vector<int> next;
    for (int i = 0; i < kWalkers; ++i) {
        engine::GameObject* go = engine::GameObject::Create("walker");
        go->transform().SetLocalPosition(kStops[i % kStopCount] +
                                         glm::vec3(0.1f * (i / kStopCount), 0, 0));
        auto* a = go->AddComponent<engine::NavMeshAgent>();
        a->speed = 3;
        walkers.push_back(a);
        next.push_back((i * 7 + 3) % kStopCount);
    }
    auto retarget = [&] {
        for (int i = 0; i < kWalkers; ++i)
            if (walkers[i]->hasArrived()) {
                next[i] = (next[i] + 3) % kStopCount;
                walkers[i]->SetDestination(kStops[next[i]]);
            }
    };
    for (int f = 0; f < 120; ++f) { // warm: everyone on the way
        retarget();
        w.nav->Step(kDt);
    }
    long long steps = 0;
    const long long allocations = bench_support::Allocations();
    for (auto _ : state) {
        w.nav->Step(kDt);
        ++steps;
        state.PauseTiming();
        retarget();
        state.ResumeTiming();
    }
    bench_support::ReportAllocations(state, "allocs_per_step", allocations);
    int walking = 0;
    for (auto* a : walkers)
        walking += a->hasArrived() ? 0 : 1;
    state.counters["walking_at_end"] = walking;
    benchmark::DoNotOptimize(steps);
}
BENCHMARK(BM_NavCrowdStep30)->Unit(benchmark::kMicrosecond);

} // namespace
