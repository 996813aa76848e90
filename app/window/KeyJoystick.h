#pragma once

#include <glm/glm.hpp>

#include <array>
#include <vector>

namespace app {

// A pointer event for the UI, in screen pixels with the origin at the bottom left.
struct PointerAction {
    enum class Kind { Down, Drag, Up };
    Kind kind = Kind::Down;
    glm::vec2 position{0.0f};
    int pointerId = 0;
};

// Turns the direction keys into the same drag a thumb makes on the joystick: the first key down
// presses a point in the joystick area, every change of the held keys drags the pointer that far
// from it in the held direction, and letting go of the last key releases it.
class KeyJoystick {
public:
    enum class Key { W, A, S, D, Up, Left, Down, Right };
    static constexpr int KeyCount = 8;
    // The keys' own pointer, apart from the mouse's and every finger's.
    static constexpr int PointerId = 1000;
    // How far the drag reaches from the pressed point, in pixels.
    static constexpr float Reach = 100.0f;

    // The pressed point: the lower middle of the screen, inside the HUD's joystick area.
    static glm::vec2 PressPoint(const glm::ivec2& screen);

    // Records a key going down or up; true when that changed the held set (a key's auto-repeat
    // does not).
    bool SetKey(Key key, bool down);
    // Lets go of every key (the window lost the keyboard).
    void ClearKeys();

    // The pointer events that bring the game up to date with the held keys. While `allowed` is
    // false (an advert covers the game) the pointer is released, and pressed again when allowed
    // with keys still held.
    std::vector<PointerAction> Sync(const glm::ivec2& screen, bool allowed);

    // Where the held keys point: x right, y up (screen up), unit length or zero.
    glm::vec2 Direction() const;
    bool pressed() const { return pressed_; }

private:
    std::array<bool, KeyCount> held_{};
    bool changed_ = false;
    bool pressed_ = false;
    glm::vec2 pressPoint_{0.0f};
    glm::vec2 last_{0.0f};
};

} // namespace app
