/*
 * Keeps which direction keys are held and turns changes into pointer actions. SetKey and ClearKeys
 * only record state; nothing is released or moved until Sync compares it with what was last sent
 * and returns the Down, Drag or Up still owed.
 */
#include "app/window/KeyJoystick.h"

#include <algorithm>

namespace app {

namespace {
bool Held(const std::array<bool, KeyJoystick::KeyCount>& held, KeyJoystick::Key key) {
    return held[static_cast<size_t>(key)];
}
} // namespace

glm::vec2 KeyJoystick::PressPoint(const glm::ivec2& screen) {
    return {0.5f * static_cast<float>(screen.x), 0.25f * static_cast<float>(screen.y)};
}

bool KeyJoystick::SetKey(Key key, bool down) {
    bool& slot = held_[static_cast<size_t>(key)];
    if (slot == down)
        return false;
    slot = down;
    changed_ = true;
    return true;
}

void KeyJoystick::ClearKeys() {
    for (bool& h : held_) {
        if (h)
            changed_ = true;
        h = false;
    }
}

glm::vec2 KeyJoystick::Direction() const {
    using K = Key;
    const auto axis = [&](K plusA, K plusB, K minusA, K minusB) {
        const float plus = (Held(held_, plusA) || Held(held_, plusB)) ? 1.0f : 0.0f;
        const float minus = (Held(held_, minusA) || Held(held_, minusB)) ? 1.0f : 0.0f;
        return plus - minus;
    };
    const glm::vec2 d{axis(K::D, K::Right, K::A, K::Left), axis(K::W, K::Up, K::S, K::Down)};
    // A diagonal reaches as far as a straight push; opposite keys cancel to the centre.
    const float len = glm::length(d);
    // W and D give (1, 1), scaled to about (0.71, 0.71), so the drag is 71 pixels each way. The
    // zero vector is returned as it is, to avoid dividing by zero.
    return len > 0.0f ? d / len : d;
}

std::vector<PointerAction> KeyJoystick::Sync(const glm::ivec2& screen, bool allowed) {
    std::vector<PointerAction> out;
    const bool anyHeld = std::any_of(held_.begin(), held_.end(), [](bool h) { return h; });
    if (!allowed || !anyHeld) {
        if (pressed_)
            out.push_back({PointerAction::Kind::Up, last_, PointerId});
        pressed_ = false;
        changed_ = false;
        return out;
    }
    if (!pressed_) {
        // Fixed until the release, so a resize in mid-press does not shift the centre the drags
        // are measured from.
        pressPoint_ = PressPoint(screen);
        out.push_back({PointerAction::Kind::Down, pressPoint_, PointerId});
        pressed_ = true;
        // Forces a Drag right after the Down. Keys held through a disallowed spell have had their
        // change cleared, and without this the pointer would stay at the centre.
        changed_ = true;
    }
    if (changed_) {
        last_ = pressPoint_ + Direction() * Reach;
        out.push_back({PointerAction::Kind::Drag, last_, PointerId});
        changed_ = false;
    }
    return out;
}

} // namespace app
