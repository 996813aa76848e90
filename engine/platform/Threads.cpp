#include "engine/platform/Threads.h"

#include <atomic>

namespace engine {

namespace {

// A browser build without shared memory links no thread library: a thread started there would
// stop the page.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kBuiltWithThreads = false;
#else
constexpr bool kBuiltWithThreads = true;
#endif

std::atomic<bool> g_available{kBuiltWithThreads};

} // namespace

bool Threads::Available() {
    return g_available.load(std::memory_order_relaxed);
}

void Threads::SetAvailable(bool available) {
    g_available.store(available && kBuiltWithThreads, std::memory_order_relaxed);
}

} // namespace engine
