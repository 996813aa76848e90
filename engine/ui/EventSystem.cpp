#include "engine/ui/EventSystem.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// A pointer's press. Released presses stay in the map, marked up, so that pressing the same
// pointer again allocates nothing.
struct Press {
    bool down = false;
    PointerEventData data;
    GameObject* pressed = nullptr; // took the press (trigger or button)
    GameObject* dragged = nullptr; // takes the drags
};

std::map<int, Press>& Presses() {
    static std::map<int, Press> presses;
    return presses;
}

// The topmost target at `p` in `go` and under it. A canvas met on the way is left for its own
// turn, as it draws in its own.
GameObject* HitIn(GameObject* go, const glm::vec2& p, bool canvasItself = false) {
    if (!go->activeSelf() || go->destroyed())
        return nullptr;
    if (!canvasItself && go->GetComponent<Canvas>())
        return nullptr;
    if (auto* g = go->GetComponent<CanvasGroup>(); g && !g->blocksRaycasts)
        return nullptr;
    for (size_t i = go->childCount(); i-- > 0;)
        if (GameObject* hit = HitIn(go->GetChild(i), p))
            return hit;
    for (const auto& component : go->components()) {
        auto* gr = dynamic_cast<Graphic*>(component.get());
        if (!gr || gr->destroyed() || !gr->raycastTarget || !gr->enabled())
            continue;
        if (auto* rt = go->GetComponent<RectTransform>(); rt && rt->WorldRect().Contains(p))
            return go;
    }
    return nullptr;
}

template <class Pred> GameObject* Up(GameObject* from, Pred pred) {
    for (GameObject* g = from; g; g = g->parent())
        if (pred(g))
            return g;
    return nullptr;
}

bool Alive(GameObject* g) {
    return g && !g->destroyed() && g->activeInHierarchy();
}

} // namespace

GameObject* EventSystem::RaycastAt(const glm::vec2& p) {
    // Kept between calls: a tap looks the canvases up without allocating.
    static std::vector<Canvas*> canvases;
    Engine::Current().FindObjectsOfType(canvases);
    // By sorting order, highest first, canvases of one order as found. Sorted in place: there are
    // a few, and a stable sort would take a buffer for them on every tap.
    for (size_t i = 1; i < canvases.size(); ++i)
        for (size_t j = i; j > 0 && Canvas::DrawsBefore(canvases[j - 1], canvases[j]); --j)
            std::swap(canvases[j - 1], canvases[j]);
    for (Canvas* c : canvases) {
        // A canvas inside a group that lets taps through lets them through too.
        bool blocked = false;
        for (GameObject* g = c->gameObject()->parent(); g && !blocked; g = g->parent())
            if (auto* group = g->GetComponent<CanvasGroup>(); group && !group->blocksRaycasts)
                blocked = true;
        if (blocked)
            continue;
        if (GameObject* hit = HitIn(c->gameObject(), p, true))
            return hit;
    }
    return nullptr;
}

void EventSystem::PointerDown(const glm::vec2& pixels, int pointerId) {
    Press press;
    press.down = true;
    press.data.pointerId = pointerId;
    press.data.position = press.data.pressPosition = pixels;
    GameObject* hit = RaycastAt(UIScreen::PixelsToCanvas(pixels));
    // A trigger takes every kind of pointer event, whichever entries it has, as does a button
    // its press; so a covering button swallows taps meant for what lies under it.
    press.pressed = Up(hit, [](GameObject* g) {
        return g->GetComponent<EventTrigger>() != nullptr || g->GetComponent<Button>() != nullptr;
    });
    press.dragged =
        Up(hit, [](GameObject* g) { return g->GetComponent<EventTrigger>() != nullptr; });
    auto& slot = Presses()[pointerId] = press;
    if (Alive(slot.pressed))
        if (auto* t = slot.pressed->GetComponent<EventTrigger>())
            t->Fire(EventTrigger::Kind::PointerDown, slot.data);
}

void EventSystem::PointerDrag(const glm::vec2& pixels, int pointerId) {
    auto it = Presses().find(pointerId);
    if (it == Presses().end() || !it->second.down)
        return; // a drag without a press goes nowhere
    Press& press = it->second;
    press.data.delta = pixels - press.data.position;
    press.data.position = pixels;
    if (Alive(press.dragged))
        if (auto* t = press.dragged->GetComponent<EventTrigger>())
            t->Fire(EventTrigger::Kind::Drag, press.data);
}

void EventSystem::PointerUp(const glm::vec2& pixels, int pointerId) {
    auto it = Presses().find(pointerId);
    if (it == Presses().end() || !it->second.down)
        return; // a release without a press is ignored
    Press press = it->second;
    it->second = Press{}; // up; the entry is kept for the pointer's next press
    press.data.delta = pixels - press.data.position;
    press.data.position = pixels;
    if (!Alive(press.pressed))
        return;
    if (auto* t = press.pressed->GetComponent<EventTrigger>())
        t->Fire(EventTrigger::Kind::PointerUp, press.data);
    if (auto* b = press.pressed->GetComponent<Button>(); b && Alive(press.pressed)) {
        GameObject* hit = RaycastAt(UIScreen::PixelsToCanvas(pixels));
        if (hit && hit->IsChildOf(press.pressed))
            b->Click();
    }
}

void EventSystem::Reset() {
    Presses().clear();
}

} // namespace engine
