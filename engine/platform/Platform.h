#pragma once

#include <string>

namespace engine {

// Process-wide run-time options that the game sets once at start-up; the window layer applies
// the screen and sync settings to the real display.
class Platform {
public:
    static constexpr int NeverSleep = -1;

    // Numbers always format and parse with "." whatever the user's language; the name is kept
    // for the dump.
    static void SetCulture(const std::string& name);
    static const std::string& Culture();

    static void SetSleepTimeout(int seconds);
    static int SleepTimeout();

    static void SetVSyncCount(int count);
    static int VSyncCount();
};

} // namespace engine
