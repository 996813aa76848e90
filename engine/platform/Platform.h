#pragma once

#include <ctime>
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

    // A moment in the player's local time, as strftime writes it ("2026-12-24 11:59:03").
    static std::string LocalTimeText(std::time_t t, const char* format = "%Y-%m-%d %H:%M:%S");
};

} // namespace engine
