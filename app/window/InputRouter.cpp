/*
 * Turns SDL mouse, finger and key events into pointer events for the game, in drawable pixels
 * counted from the bottom left. Handle converts a position with the sizes last given to SetScreen,
 * then passes it to Press, Move or Lift, which keep a table of pointers that are down and whether
 * the game is to hear of them. Keys take another path: they change the joystick's held set, and
 * FeedKeys sends on the actions that follow from it. Both paths end in FeedPointer, along with the
 * recorder.
 */
#include "app/window/InputRouter.h"

#include "app/headless/InputScript.h"

#include "engine/ads/DesktopAdsSdk.h"

#include <algorithm>

namespace app {

glm::vec2 WindowToScreen(const glm::vec2& windowPoint, const glm::ivec2& windowSize,
                         const glm::ivec2& drawableSize) {
    // Pixels per window point, with the divisor held to at least 1 so an empty window cannot
    // divide by zero. In a 540x960 window with a 1080x1920 drawable this is 2, so the top left
    // point (0, 0) becomes (1, 1919).
    const glm::vec2 perPoint = glm::vec2(drawableSize) / glm::vec2(glm::max(windowSize, 1));
    const float fromBottom = static_cast<float>(windowSize.y) - windowPoint.y - 0.5f;
    return glm::vec2(windowPoint.x + 0.5f, fromBottom) * perPoint;
}

glm::vec2 FingerToScreen(float x, float y, const glm::ivec2& drawableSize) {
    const glm::vec2 d(drawableSize);
    // Fractions outside the window are pulled to its edge before y is flipped: y = 0.25 on a
    // drawable 1920 high gives 1440.
    return {std::clamp(x, 0.0f, 1.0f) * d.x, (1.0f - std::clamp(y, 0.0f, 1.0f)) * d.y};
}

// Scancodes name a key's position on the keyboard, not its letter, so W A S D keep their shape on
// other layouts. Other keys give nullopt, which Handle ignores.
std::optional<KeyJoystick::Key> JoystickKeyFor(SDL_Scancode scancode) {
    using K = KeyJoystick::Key;
    switch (scancode) {
    case SDL_SCANCODE_W:
        return K::W;
    case SDL_SCANCODE_A:
        return K::A;
    case SDL_SCANCODE_S:
        return K::S;
    case SDL_SCANCODE_D:
        return K::D;
    case SDL_SCANCODE_UP:
        return K::Up;
    case SDL_SCANCODE_LEFT:
        return K::Left;
    case SDL_SCANCODE_DOWN:
        return K::Down;
    case SDL_SCANCODE_RIGHT:
        return K::Right;
    default:
        return std::nullopt;
    }
}

InputRouter::InputRouter(engine::DesktopAdsSdk* ads) : ads_(ads) {}

// Call this before handling events and after a resize: until then both sizes are 1x1 and positions
// come out wrong.
void InputRouter::SetScreen(const glm::ivec2& windowSize, const glm::ivec2& drawableSize) {
    window_ = glm::max(windowSize, 1);
    drawable_ = glm::max(drawableSize, 1);
}

bool InputRouter::AdvertShowing() const {
    return ads_ && ads_->demoMode() && ads_->IsShowing();
}

void InputRouter::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // A touch screen also reports its fingers as a mouse; they arrive as fingers below.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
            return;
        {
            const glm::vec2 p = WindowToScreen({e.button.x, e.button.y}, window_, drawable_);
            if (e.type == SDL_MOUSEBUTTONDOWN)
                Press(MousePointerId, p);
            else
                Lift(MousePointerId, p);
        }
        return;
    case SDL_MOUSEMOTION:
        // Motion counts only with the left button down, since a hovering mouse has no counterpart
        // in a finger.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK))
            return;
        Move(MousePointerId, WindowToScreen({e.motion.x, e.motion.y}, window_, drawable_));
        return;
    case SDL_FINGERDOWN:
        // With create set, FingerPointer always returns a number, so the result can be
        // dereferenced directly.
        Press(*FingerPointer(e.tfinger.fingerId, true),
              FingerToScreen(e.tfinger.x, e.tfinger.y, drawable_));
        return;
    case SDL_FINGERMOTION:
        if (const auto id = FingerPointer(e.tfinger.fingerId, false))
            Move(*id, FingerToScreen(e.tfinger.x, e.tfinger.y, drawable_));
        return;
    case SDL_FINGERUP:
        if (const auto id = FingerPointer(e.tfinger.fingerId, false)) {
            Lift(*id, FingerToScreen(e.tfinger.x, e.tfinger.y, drawable_));
            // The number is freed only after the lift, so the next finger down may take it again.
            fingers_.erase(e.tfinger.fingerId);
        }
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const auto key = JoystickKeyFor(e.key.keysym.scancode)) {
            // An auto-repeat leaves the held set unchanged and feeds nothing; a real change
            // reaches the game at once rather than at the next Update.
            if (keys_.SetKey(*key, e.type == SDL_KEYDOWN))
                FeedKeys();
        }
        return;
    default:
        return;
    }
}

void InputRouter::Update() {
    if (AdvertShowing()) {
        // The advert covers the game: whatever was held lets go, and stays out until lifted.
        for (auto& [id, pointer] : pointers_) {
            if (!pointer.toGame)
                continue;
            FeedPointer(InputEvent::Kind::Up, pointer.last, id, recorder_);
            // The entry stays in the table, so later moves and the lift are still matched to it
            // but go nowhere.
            pointer.toGame = false;
        }
    }
    FeedKeys();
}

void InputRouter::ReleaseAll() {
    for (auto& [id, pointer] : pointers_)
        if (pointer.toGame)
            FeedPointer(InputEvent::Kind::Up, pointer.last, id, recorder_);
    // With the table empty, a lift that arrives later finds no pointer and cannot send a second
    // Up.
    pointers_.clear();
    fingers_.clear();
    // The keys must be cleared before FeedKeys, which then finds none held and releases the
    // joystick's pointer.
    keys_.ClearKeys();
    FeedKeys();
}

void InputRouter::Press(int id, const glm::vec2& p) {
    if (auto it = pointers_.find(id); it != pointers_.end()) {
        // A press we never saw lift (the release happened outside the window): lift it first.
        if (it->second.toGame)
            FeedPointer(InputEvent::Kind::Up, it->second.last, id, recorder_);
        pointers_.erase(it);
    }
    if (AdvertShowing()) {
        ads_->CloseShown();
        pointers_[id] = {p, false};
        return;
    }
    pointers_[id] = {p, true};
    FeedPointer(InputEvent::Kind::Down, p, id, recorder_);
}

void InputRouter::Move(int id, const glm::vec2& p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end())
        return;
    // Kept up to date for swallowed pointers too; a forced release uses it as the place of the Up.
    it->second.last = p;
    if (it->second.toGame)
        FeedPointer(InputEvent::Kind::Drag, p, id, recorder_);
}

void InputRouter::Lift(int id, const glm::vec2& p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end())
        return;
    // Read before the erase, which invalidates the iterator.
    const bool toGame = it->second.toGame;
    pointers_.erase(it);
    if (toGame)
        FeedPointer(InputEvent::Kind::Up, p, id, recorder_);
}

std::optional<int> InputRouter::FingerPointer(SDL_FingerID finger, bool create) {
    if (auto it = fingers_.find(finger); it != fingers_.end())
        return it->second;
    if (!create)
        return std::nullopt;
    // The lowest number no finger on the glass has, so ids stay small like a phone's.
    int id = 0;
    // With fingers 0, 1 and 2 down, lifting 0 and pressing another finger gives the new one 0, not
    // 3.
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const auto& f) { return f.second == id; }))
        ++id;
    fingers_[finger] = id;
    return id;
}

void InputRouter::FeedKeys() {
    const glm::ivec2 screen = drawable_;
    // While an advert shows, Sync is told the keys are not allowed, so it releases a pressed
    // pointer once and then stays quiet.
    for (const PointerAction& a : keys_.Sync(screen, !AdvertShowing())) {
        const InputEvent::Kind kind = a.kind == PointerAction::Kind::Down   ? InputEvent::Kind::Down
                                      : a.kind == PointerAction::Kind::Drag ? InputEvent::Kind::Drag
                                                                            : InputEvent::Kind::Up;
        FeedPointer(kind, a.position, a.pointerId, recorder_);
    }
}

} // namespace app
