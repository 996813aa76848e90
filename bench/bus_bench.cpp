// Cost of one bus message: GoldChange [change, balance] to three listeners, as the wallet
// sends it on every payment tick. Also counts heap allocations per send.
#include "bench/support/AllocationCounter.h"

#include "game/core/Send.h"

#include <benchmark/benchmark.h>

namespace {

using bench_support::Allocations;

struct GoldLabel {
    int shown = 0;
    void OnGoldChange(game::MsgPayload payload) { shown = payload.GetInt(1); }
};

void ReportAllocations(benchmark::State& state, long long before) {
    bench_support::ReportAllocations(state, "allocs_per_send", before);
}

void BM_GoldChangeToThreeListeners(benchmark::State& state) {
    game::ResetAllSingletons();
    GoldLabel labels[3];
    for (GoldLabel& l : labels)
        game::Send::RegisterMsg(game::SendType::GoldChange,
                                game::BroadcastCallBack::Of(&l, &GoldLabel::OnGoldChange));
    int balance = 50;
    const long long before = Allocations();
    for (auto _ : state) {
        ++balance;
        game::Send::SendMsg(game::SendType::GoldChange, 1, balance);
        benchmark::DoNotOptimize(labels[2].shown);
    }
    ReportAllocations(state, before);
    game::ResetAllSingletons();
}
BENCHMARK(BM_GoldChangeToThreeListeners);

// The same message while the listener set changes between sends (a listener leaving and
// coming back), which is when the bus has to make a new list.
void BM_GoldChangeWithRegistrationBetweenSends(benchmark::State& state) {
    game::ResetAllSingletons();
    GoldLabel labels[3];
    for (GoldLabel& l : labels)
        game::Send::RegisterMsg(game::SendType::GoldChange,
                                game::BroadcastCallBack::Of(&l, &GoldLabel::OnGoldChange));
    const auto last = game::BroadcastCallBack::Of(&labels[2], &GoldLabel::OnGoldChange);
    int balance = 50;
    const long long before = Allocations();
    for (auto _ : state) {
        game::Send::UnregisterMsg(game::SendType::GoldChange, last);
        game::Send::RegisterMsg(game::SendType::GoldChange, last);
        game::Send::SendMsg(game::SendType::GoldChange, 1, ++balance);
        benchmark::DoNotOptimize(labels[2].shown);
    }
    ReportAllocations(state, before);
    game::ResetAllSingletons();
}
BENCHMARK(BM_GoldChangeWithRegistrationBetweenSends);

} // namespace
