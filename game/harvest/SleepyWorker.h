#pragma once

namespace game {

// A hired worker that falls asleep now and then (a farmer, a porter). The player's chopping
// trigger finds it on the body it touches and slaps it awake.
class SleepyWorker {
public:
    virtual ~SleepyWorker() = default;
    virtual bool IsAsleep() const = 0;
    virtual void WakeUp() = 0;
};

} // namespace game
