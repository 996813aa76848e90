#pragma once

namespace game {

// Set while a copy of the business runs by itself to see what it earns with nobody at the
// controls (the time away is paid from that): such a run is heard by nobody and shows nobody an
// advert.
class Unattended {
public:
    static bool Running() { return running_; }
    static void SetRunning(bool on) { running_ = on; }

private:
    static inline bool running_ = false;
};

} // namespace game
