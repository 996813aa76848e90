#pragma once

#include <cstdint>
#include <string_view>

namespace game {

// A short buzz in the player's hand on the moments worth feeling: a purchase, a hire and a
// level-up, where the platform has something that buzzes (engine/platform/Haptics.h) and the
// player has left the store's "settings.vibration" on (1 on, 0 off; on by default, read as the
// nearer of the two when damaged).
class Vibration {
public:
    static constexpr const char* VibrationKey = "settings.vibration";
    static constexpr int DefaultVibration = 1;

    enum class Pulse : uint8_t { Purchase, Hire, LevelUp };
    // How long each is felt: a purchase a tap, a hire a little longer, a level-up the longest.
    static int Milliseconds(Pulse pulse);

    static bool On();
    static void Play(Pulse pulse);
};

} // namespace game
