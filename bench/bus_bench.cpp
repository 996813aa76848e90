// Cost of one bus message: GoldChange [change, balance] to three listeners, as the wallet
// sends it on every payment tick. Also counts heap allocations per send.
#include "game/core/Send.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> g_allocations{0};

struct GoldLabel {
    int shown = 0;
    void OnGoldChange(game::MsgPayload payload) { shown = payload.GetInt(1); }
};

void ReportAllocations(benchmark::State& state, long long before) {
    state.counters["allocs_per_send"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_GoldChangeToThreeListeners(benchmark::State& state) {
    game::ResetAllSingletons();
    GoldLabel labels[3];
    for (GoldLabel& l : labels)
        game::Send::RegisterMsg(game::SendType::GoldChange,
                                game::BroadcastCallBack::Of(&l, &GoldLabel::OnGoldChange));
    int balance = 50;
    const long long before = g_allocations.load();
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
    const long long before = g_allocations.load();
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

// Counts every allocation of the program; the default array forms come through here too.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replaced new takes its memory from malloc, so free is the right release. Kept out of
// line so that the compiler, inlining a delete into a new-expression, does not take the pair
// for a mismatch.
[[gnu::noinline]] static void Release(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}
