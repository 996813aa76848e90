#pragma once

#include "engine/ui/UI.h"

#include <map>

namespace engine {

class GameObject;

// Routes pointer input to the UI: a press goes to the topmost raycast target under the finger
// and the nearest trigger or button above it; drags and the release go to what took the press;
// a release over the pressed button clicks it. Positions are screen pixels, origin bottom left.
class EventSystem {
public:
    static void PointerDown(const glm::vec2& pixels, int pointerId = 0);
    static void PointerDrag(const glm::vec2& pixels, int pointerId = 0);
    static void PointerUp(const glm::vec2& pixels, int pointerId = 0);

    // The topmost raycast target at a canvas point, or none.
    static GameObject* RaycastAt(const glm::vec2& canvasPoint);
    // Forgets pointers in flight (a new scene, or a test).
    static void Reset();
};

} // namespace engine
