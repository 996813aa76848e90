#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kForever = 1e9f; // the tweens keep running for the whole measurement

// One frame with `n` move tweens running on root objects (world and local are the same there).
void BM_StepMoveTweens(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Transform& t = GameObject::Create("coin" + std::to_string(i))->transform();
        DOMove(t, {static_cast<float>(i), 1, 2}, kForever);
    }
    for (auto _ : state)
        engine.Step(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepMoveTweens)->Arg(1000);

// The same with every object two levels down, so each world move goes through its parents.
void BM_StepWorldMoveTweensUnderParents(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    GameObject* root = GameObject::Create("world");
    root->transform().SetLocalPosition({3, 0, 0});
    GameObject* holder = GameObject::Create("holder", root);
    holder->transform().SetLocalEulerAngles({0, 30, 0});
    for (int i = 0; i < n; ++i) {
        Transform& t = GameObject::Create("coin" + std::to_string(i), holder)->transform();
        DOMove(t, {static_cast<float>(i), 1, 2}, kForever);
    }
    for (auto _ : state)
        engine.Step(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepWorldMoveTweensUnderParents)->Arg(1000);

// `n` throws of half a second each, every one thrown again when it lands: the cost of making
// and finishing tweens as well as stepping them.
void BM_ThrowsStartingAgainOnLanding(benchmark::State& state) {
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    std::function<void(Transform&)> ThrowAgain = [&](Transform& t) {
        DOValue(0, 1, 0.5f,
                [&t](float p) {
                    t.SetLocalPosition({2 * p, 4 * (p - p * p), 0});
                })
            ->SetEase(Ease::Linear)
            ->OnComplete([&ThrowAgain, &t] { ThrowAgain(t); });
    };
    for (int i = 0; i < n; ++i)
        ThrowAgain(GameObject::Create("piece" + std::to_string(i))->transform());
    for (auto _ : state)
        engine.Step(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ThrowsStartingAgainOnLanding)->Arg(1000);

} // namespace
