#pragma once

#include "engine/platform/Haptics.h"

#include <SDL.h>

#include <memory>

namespace app {

// The desktop's buzz: the first haptic device SDL finds that can rumble (a game controller, a
// joystick with a motor). Most desktops have none, and then there is nothing to open.
class SdlHaptics : public engine::Haptics {
public:
    // None when SDL finds no device that rumbles.
    static std::unique_ptr<SdlHaptics> Open();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    bool Available() const override { return haptic_ != nullptr; }
    void Pulse(int milliseconds) override;

private:
    explicit SdlHaptics(SDL_Haptic* haptic) : haptic_(haptic) {}
    SDL_Haptic* haptic_;
};

} // namespace app
