/*
 * Both calls share one replaceable function: Set swaps it, and Now asks it first, reading the
 * system clock while it is empty.
 */
#include "engine/platform/WallClock.h"

#include <chrono>
#include <utility>

namespace engine {

namespace {
std::function<int64_t()>& Source() {
    // Made on first use, so a clock set during another file's static initialisation is kept.
    static std::function<int64_t()> source;
    return source;
}
} // namespace

int64_t WallClock::Now() {
    if (const auto& source = Source())
        return source();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void WallClock::Set(std::function<int64_t()> clock) {
    Source() = std::move(clock);
}

} // namespace engine
