// A level-up burst from its spawn to its return: taken from the pool under a station, enlarged,
// played for two seconds of 60 frames each and parked again. Once warmed up every burst reuses
// the parked copy; the allocation figure shows what a burst still costs the heap.
#include "bench/support/AllocationCounter.h"

#include "game/boot/GameBoot.h"
#include "game/core/ObjectPool.h"
#include "game/core/Singleton.h"
#include "game/factory/RecycleFx.h"

#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

struct FxWorld {
    std::filesystem::path previousRoot = engine::Resources::Root();
    engine::Engine engine;
    game::ObjectPool& pool = game::ObjectPool::Instance();
    engine::GameObject* station = nullptr;

    FxWorld() {
        game::RegisterGameComponents();
        engine::Resources::SetRoot(BEANTOBAR_ASSET_DIR);
        engine::Templates::ClearCache();
        pool.Init();
        station = engine::GameObject::Create("station");
    }
    ~FxWorld() {
        game::ResetAllSingletons();
        engine::Resources::SetRoot(previousRoot);
        engine::Templates::ClearCache();
    }
    FxWorld(const FxWorld&) = delete;
    FxWorld& operator=(const FxWorld&) = delete;

    // One burst's whole life; false when it did not come back.
    bool Burst(const std::string& name) {
        engine::GameObject* fx = pool.Get("Fx", name, station, true);
        if (!fx)
            return false;
        fx->transform().SetLocalScale({5.0f, 5.0f, 5.0f});
        fx->GetComponent<game::RecycleFx>()->OnceDemo(2.0f);
        for (int frame = 0; frame < 122; ++frame)
            engine.Step(1.0f / 60.0f);
        return !fx->activeSelf();
    }
};

void BM_LevelUpBurst(benchmark::State& state, const std::string& name) {
    FxWorld w;
    for (int i = 0; i < 3; ++i)
        if (!w.Burst(name)) {
            state.SkipWithError("the effect did not load or did not return to the pool");
            return;
        }
    const long long before = bench_support::Allocations();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.Burst(name));
    bench_support::ReportAllocations(state, "allocs_per_burst", before);
    if (w.pool.poolDic[name + "(Clone)"].size() != 1)
        state.SkipWithError("bursts made new copies instead of reusing the parked one");
}
BENCHMARK_CAPTURE(BM_LevelUpBurst, hitFX, std::string("hitFX"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LevelUpBurst, levelUp, std::string("levelUp"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LevelUpBurst, levelUpFX, std::string("levelUpFX"))
    ->Unit(benchmark::kMicrosecond);

} // namespace
