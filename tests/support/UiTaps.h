#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <glm/glm.hpp>

namespace testing_support {

// The centre of a UI object in screen pixels, where a finger or the mouse would press it.
inline glm::vec2 PixelsOf(const engine::GameObject* go) {
    auto* rt = go->GetComponent<engine::RectTransform>();
    const engine::UIRect r = rt->WorldRect();
    return (r.min + r.max) * 0.5f * engine::UIScreen::ScaleFactor();
}

// A finger pressing the middle of a UI object and lifting at once.
inline void Tap(const engine::GameObject* go) {
    const glm::vec2 p = PixelsOf(go);
    engine::EventSystem::PointerDown(p);
    engine::EventSystem::PointerUp(p);
}

inline void Tap(const engine::Component* c) {
    Tap(c->gameObject());
}

} // namespace testing_support
