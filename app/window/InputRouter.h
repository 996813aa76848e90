#pragma once

#include "app/window/KeyJoystick.h"

#include <SDL.h>

#include <glm/glm.hpp>

#include <map>
#include <optional>

namespace engine {
class DesktopAdsSdk;
}

namespace app {

class InputRecorder;

// A mouse position in window coordinates (origin top left, in window points) as screen pixels
// with the origin at the bottom left, at the middle of the pixel. The drawable may have more
// pixels than the window has points (a high-density display).
glm::vec2 WindowToScreen(const glm::vec2& windowPoint, const glm::ivec2& windowSize,
                         const glm::ivec2& drawableSize);
// A finger's position, given as fractions of the window from its top left, as screen pixels.
glm::vec2 FingerToScreen(float x, float y, const glm::ivec2& drawableSize);
// The joystick key a physical key stands for: W A S D and the arrows.
std::optional<KeyJoystick::Key> JoystickKeyFor(SDL_Scancode scancode);

// Feeds the window's mouse, touch and keys to the UI the way a finger reaches it. While the
// advert placeholder is up, it takes the input instead: a tap anywhere closes the advert and
// that tap goes no further.
class InputRouter {
public:
    // The mouse's pointer; fingers count from 0 up, keys use KeyJoystick::PointerId.
    static constexpr int MousePointerId = -1;

    // `ads`: the advert stand-in whose placeholder the window draws, or none.
    explicit InputRouter(engine::DesktopAdsSdk* ads = nullptr);

    void SetScreen(const glm::ivec2& windowSize, const glm::ivec2& drawableSize);
    void Handle(const SDL_Event& event);
    // Once a frame before the step: lets go of the game when an advert has come up, and presses
    // the held keys again once it has gone.
    void Update();
    // Releases every pointer and forgets the held keys (the window lost focus).
    void ReleaseAll();

    // Everything handed to the game from now on is also written down here (none: not).
    void SetRecorder(InputRecorder* recorder) { recorder_ = recorder; }

    bool AdvertShowing() const;
    const KeyJoystick& keys() const { return keys_; }

private:
    struct Pointer {
        glm::vec2 last{0.0f};
        bool toGame = true; // false: swallowed by the advert until it lifts
    };

    void Press(int id, const glm::vec2& p);
    void Move(int id, const glm::vec2& p);
    void Lift(int id, const glm::vec2& p);
    std::optional<int> FingerPointer(SDL_FingerID finger, bool create);
    void FeedKeys();

    engine::DesktopAdsSdk* ads_;
    glm::ivec2 window_{1, 1};
    glm::ivec2 drawable_{1, 1};
    std::map<int, Pointer> pointers_;
    std::map<SDL_FingerID, int> fingers_;
    KeyJoystick keys_;
    InputRecorder* recorder_ = nullptr;
};

} // namespace app
