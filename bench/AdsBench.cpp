#include "game/services/AdsManager.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 60;

// A frame of a scene holding only the ads manager, its three adverts loaded: what the stand-in
// adds to every frame of play.
void BM_FrameWithLoadedAdverts(benchmark::State& state) {
    engine::Log::SetConsole(false);
    engine::Ads::SetSdk(std::make_unique<engine::DesktopAdsSdk>());
    engine::Engine engine;
    engine::GameObject::Create("AdsManager")->AddComponent<game::AdsManager>();
    for (int i = 0; i < 61; ++i)
        engine.Step(kDt);
    for (auto _ : state)
        engine.Step(kDt);
    engine::Ads::SetSdk(nullptr);
}
BENCHMARK(BM_FrameWithLoadedAdverts);

// A frame while many loads wait: the stand-in walks every waiting event once a frame.
void BM_FrameWithPendingLoads(benchmark::State& state) {
    engine::DesktopAdsSdk sdk;
    sdk.SetLoadDelay(1e9f);
    engine::Engine engine;
    std::vector<std::unique_ptr<engine::InterstitialAd>> ads;
    for (int64_t i = 0; i < state.range(0); ++i) {
        ads.push_back(sdk.CreateInterstitial("unit"));
        ads.back()->Load({});
    }
    for (auto _ : state)
        engine.Step(kDt);
}
BENCHMARK(BM_FrameWithPendingLoads)->Arg(3)->Arg(64)->Arg(1024);

// One interstitial shown, released and its successor asked for (the HUD's show-and-reload),
// with the frame that delivers the close and finishes the next load (no load delay).
void BM_ShowAndReloadInterstitial(benchmark::State& state) {
    engine::Log::SetConsole(false);
    auto owned = std::make_unique<engine::DesktopAdsSdk>();
    engine::DesktopAdsSdk* sdk = owned.get();
    sdk->SetLoadDelay(0.0f);
    engine::Ads::SetSdk(std::move(owned));
    engine::Engine engine;
    auto* manager = engine::GameObject::Create("AdsManager")->AddComponent<game::AdsManager>();
    engine.Step(kDt);
    engine.Step(kDt);
    for (auto _ : state) {
        manager->ShowInterstitial();
        engine.Step(kDt);
    }
    nlohmann::json dump;
    manager->Dump(dump);
    state.counters["shows"] = benchmark::Counter(dump["interstitial"]["shows"].get<double>(),
                                                 benchmark::Counter::kAvgIterations);
    engine::Ads::SetSdk(nullptr);
}
BENCHMARK(BM_ShowAndReloadInterstitial);

} // namespace
