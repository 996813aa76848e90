// The pool once play has warmed up: a copy is taken and handed back again, and every Get reuses a
// parked copy. Also counts heap allocations per get + recycle; reuse should make none.
#include "bench/support/AllocationCounter.h"
#include "bench/support/TempFolder.h"

#include "game/core/ObjectPool.h"
#include "game/core/Singleton.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::GameObject;

// A world with the pool and two templates shaped like the short-lived things of play: a root
// with a model and a shadow beneath it. "cocoa(Clone)" fits a string's inline buffer,
// "levelUpFX(Clone)" does not.
struct PoolWorld {
    bench_support::TempFolder assets{"pool-bench"};
    std::filesystem::path previousRoot = engine::Resources::Root();
    engine::Engine engine;
    game::ObjectPool& pool = game::ObjectPool::Instance();
    GameObject* world = nullptr;

    PoolWorld() {
        for (const char* file : {"Prefab/garden/cocoa.json", "Prefab/Fx/levelUpFX.json"})
            assets.Write(file, R"({"children": [{"name": "model"}, {"name": "shadow"}]})");
        engine::Resources::SetRoot(assets.path());
        engine::Templates::ClearCache();
        pool.Init();
        world = GameObject::Create("world");
    }
    ~PoolWorld() {
        game::ResetAllSingletons();
        engine::Resources::SetRoot(previousRoot);
        engine::Templates::ClearCache();
    }
    PoolWorld(const PoolWorld&) = delete;
    PoolWorld& operator=(const PoolWorld&) = delete;
};

// Get under a parent with the placement reset, then Recycle back under the pool root: what a
// cocoa piece or an effect does on every trip. `parked` copies wait in the pool throughout, so
// with more than one the list never runs empty.
void BM_GetAndRecycle(benchmark::State& state, const std::string& folder, const std::string& name) {
    PoolWorld w;
    const auto parked = static_cast<size_t>(state.range(0));
    std::vector<GameObject*> copies;
    for (size_t i = 0; i < parked; ++i)
        copies.push_back(w.pool.Get(folder, name, w.world, true));
    if (copies.empty() || !copies.front()) {
        state.SkipWithError("the test template did not load");
        return;
    }
    for (GameObject* go : copies)
        w.pool.Recycle(go, true);
    // A few trips first, so that the lists the trip touches have reached their size.
    for (size_t i = 0; i < 4 * parked; ++i)
        w.pool.Recycle(w.pool.Get(folder, name, w.world, true), true);

    const long long before = bench_support::Allocations();
    for (auto _ : state) {
        GameObject* go = w.pool.Get(folder, name, w.world, true);
        benchmark::DoNotOptimize(go);
        w.pool.Recycle(go, true);
    }
    bench_support::ReportAllocations(state, "allocs_per_reuse", before);

    // A Get that made a new copy instead of reusing one would leave more parked than we put in.
    if (w.pool.poolDic[name + "(Clone)"].size() != parked)
        state.SkipWithError("Get made new copies instead of reusing the parked ones");
}
BENCHMARK_CAPTURE(BM_GetAndRecycle, cocoa, std::string("garden"), std::string("cocoa"))
    ->Arg(1)
    ->Arg(8);
BENCHMARK_CAPTURE(BM_GetAndRecycle, levelUpFX, std::string("Fx"), std::string("levelUpFX"))
    ->Arg(1)
    ->Arg(8);

} // namespace
