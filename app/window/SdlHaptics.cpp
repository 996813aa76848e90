/*
 * Opens the first haptic device that can rumble, keeps it and SDL's haptic subsystem up for the
 * object's lifetime, and plays pulses of one fixed strength on it.
 */
#include "app/window/SdlHaptics.h"

#include "engine/log/Log.h"

namespace app {

namespace {
// Strong enough to feel through a controller, short enough never to be a nuisance.
constexpr float kStrength = 0.6f;
} // namespace

std::unique_ptr<SdlHaptics> SdlHaptics::Open() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)
        return nullptr;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* haptic = SDL_HapticOpen(i);
        if (!haptic)
            continue;
        if (SDL_HapticRumbleSupported(haptic) == SDL_TRUE && SDL_HapticRumbleInit(haptic) == 0) {
            engine::Log::Info(std::string("vibration through ") +
                              (SDL_HapticName(i) ? SDL_HapticName(i) : "a haptic device"));
            return std::unique_ptr<SdlHaptics>(new SdlHaptics(haptic));
        }
        SDL_HapticClose(haptic);
    }
    // SDL counts subsystem inits, so this one is given back here; after a success the destructor
    // does it.
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    return nullptr;
}

SdlHaptics::~SdlHaptics() {
    // The device must close while its subsystem is still up.
    SDL_HapticClose(haptic_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlHaptics::Pulse(int milliseconds) {
    // Unclamped, -1 would become 4294967295, which SDL takes as rumbling without end.
    SDL_HapticRumblePlay(haptic_, kStrength,
                         static_cast<Uint32>(milliseconds > 0 ? milliseconds : 0));
}

} // namespace app
