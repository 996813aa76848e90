#pragma once

// Counts every heap allocation of the program, so a benchmark can report how many a step makes:
// every block of the global operator new, and every block the object arena hands out to a game
// object or a component. It replaces the global operator new, so include it from exactly one
// file of each program (each bench/*.cpp is a program of its own).

#include "engine/core/ObjectArena.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench_support {

inline std::atomic<long long> g_allocations{0};

inline long long Allocations() {
    return g_allocations.load(std::memory_order_relaxed) + engine::ObjectArena::blocksTaken();
}

// Sets the counter `name` to the allocations made since `before`, averaged over the iterations.
inline void ReportAllocations(benchmark::State& state, const char* name, long long before) {
    state.counters[name] = benchmark::Counter(static_cast<double>(Allocations() - before),
                                              benchmark::Counter::kAvgIterations);
}

} // namespace bench_support

// The default array and nothrow forms come through here too.
void* operator new(std::size_t size) {
    bench_support::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replaced new takes its memory from malloc, so free is the right release. Kept out of line
// so that the compiler, inlining a delete into a new-expression, does not take the pair for a
// mismatch.
[[gnu::noinline]] static void BenchSupportRelease(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    BenchSupportRelease(p);
}
void operator delete(void* p, std::size_t) noexcept {
    BenchSupportRelease(p);
}
