#include "engine/platform/ThreadPlacement.h"

#include <optional>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace engine {

#if defined(__linux__)

namespace {

// The processors the process may use, but the one the calling thread is on; none when that
// leaves no processor.
std::optional<cpu_set_t> AwayFromHere() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return std::nullopt;
    CPU_CLR(here, &allowed);
    if (CPU_COUNT(&allowed) == 0)
        return std::nullopt;
    return allowed;
}

} // namespace

std::thread StartThreadAwayFromCaller(std::function<void()> body) {
    const std::optional<cpu_set_t> away = AwayFromHere();
    if (!away)
        return std::thread(std::move(body));
    std::thread thread([away, body = std::move(body)] {
        // Should it have run before its maker could move it, it moves itself first thing.
        sched_setaffinity(0, sizeof *away, &*away);
        body();
    });
    // Moved while it waits to run for the first time, it never takes its maker's turn.
    pthread_setaffinity_np(thread.native_handle(), sizeof *away, &*away);
    return thread;
}

#else

std::thread StartThreadAwayFromCaller(std::function<void()> body) {
    return std::thread(std::move(body));
}

#endif

} // namespace engine
