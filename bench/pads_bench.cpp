// Cost of a pad's payment tick that moves gold, with its four coins and the label count, on the
// real game world; next to it the same frame without a tick. Counts heap allocations per tick.
#include "bench/support/AllocationCounter.h"

#include "app/headless/GameSession.h"
#include "game/boot/GameBoot.h"
#include "game/currency/CurrencyMgr.h"
#include "game/harvest/UnlockPad.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench_support::Allocations;
using bench_support::ReportAllocations;

struct PadHost : engine::Component {
    game::UnlockPad pad;
};

constexpr float kTickStep = 0.25f;

std::unique_ptr<app::GameSession> Boot() {
    engine::Log::SetConsole(false);
    app::SessionOptions options;
    options.assetRoot = game::DefaultAssetRoot("");
    std::string error;
    auto session = app::GameSession::Create(options, error);
    if (session)
        for (int i = 0; i < 3; ++i)
            session->Step(1.0f / 60);
    return session;
}

PadHost* MakePad() {
    engine::GameObject* go = engine::GameObject::Create("pad");
    auto* host = go->AddComponent<PadHost>();
    game::UnlockPad::Settings s;
    s.price = 1000000000;
    s.owedKey = "LOCKMONEY";
    s.label = engine::GameObject::Create("label", go)->AddComponent<engine::Text>();
    s.coinTarget = [go] { return go->transform().position() + glm::vec3(3, 0, 3); };
    host->pad.Init(host, s);
    return host;
}

// A tick that takes 10 gold, then a quarter second of play (the time to the next tick).
void BM_PaymentTickAndFrame(benchmark::State& state) {
    auto session = Boot();
    if (!session) {
        state.SkipWithError("the game did not start");
        return;
    }
    PadHost* host = MakePad();
    auto& wallet = game::CurrencyMgr::Instance();
    for (int i = 0; i < 20; ++i) { // the coin pool fills up
        wallet.SetGold(10);
        host->pad.Tick();
        session->Step(kTickStep);
    }
    const long long before = Allocations();
    for (auto _ : state) {
        wallet.SetGold(10);
        host->pad.Tick();
        session->Step(kTickStep);
    }
    ReportAllocations(state, "allocs/iter", before);
}
BENCHMARK(BM_PaymentTickAndFrame);

// The same frame with no pad ticking, for comparison.
void BM_FrameWithoutTick(benchmark::State& state) {
    auto session = Boot();
    if (!session) {
        state.SkipWithError("the game did not start");
        return;
    }
    MakePad();
    for (int i = 0; i < 20; ++i)
        session->Step(kTickStep);
    const long long before = Allocations();
    for (auto _ : state)
        session->Step(kTickStep);
    ReportAllocations(state, "allocs/iter", before);
}
BENCHMARK(BM_FrameWithoutTick);

} // namespace
