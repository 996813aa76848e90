#pragma once

namespace engine {

// Whatever can give the player a short buzz in the hand: a phone's vibration motor reached
// through the browser, a game controller's rumble on the desktop. The platform registers the
// one it has when its window opens; without one (a headless run, a machine with neither)
// nothing buzzes and nothing says so.
class Haptics {
public:
    virtual ~Haptics() = default;
    // Whether a pulse would be felt: a device is there and takes pulses.
    virtual bool Available() const = 0;
    // A pulse of about `milliseconds`, started at once; one still going is cut short.
    virtual void Pulse(int milliseconds) = 0;

    // The platform's device from now on (none: nothing buzzes); the caller keeps it alive and
    // takes it back out before it goes.
    static void Use(Haptics* haptics);
    static Haptics* Current();
};

} // namespace engine
