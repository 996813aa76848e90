#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// The time of day as the machine's calendar has it, in whole seconds since 1970 (UTC): what the
// game measures time away from play by. It is the system clock, never the frame clock, so it
// moves while the game is closed or asleep, and it may jump either way when the player or the
// network sets the clock. Tests and tools put their own clock in its place.
class WallClock {
public:
    static int64_t Now();
    // A clock to read instead of the system's; none goes back to the system's.
    static void Set(std::function<int64_t()> clock);
};

} // namespace engine
