/*
 * Places UI nodes on a canvas measured in reference units, loads and dumps the values of the UI
 * components, and runs click and pointer handlers. Layout is not stored: a request for a rectangle
 * climbs from the node to its outermost canvas and works back down, so a changed anchor, position
 * or screen size counts at the next call. The screen size and the click hook are shared by the
 * whole process. Loading starts from the values a component already holds, so an absent key
 * usually keeps them, while a fill method or an alignment goes back to its default.
 */
#include "engine/ui/UI.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace engine {

namespace {
glm::ivec2 g_screen{1080, 1920};

// An absent key gives the fallback. A present one needs at least two numbers, since at() throws on
// a shorter array; further elements are ignored.
glm::vec2 V2(const nlohmann::json& v, const char* key, glm::vec2 fallback) {
    auto it = v.find(key);
    if (it == v.end())
        return fallback;
    return {it->at(0).get<float>(), it->at(1).get<float>()};
}
// Channels left out of a present array become 1 and do not come from the fallback: [0.2, 0.4, 0.6]
// gives alpha 1.
glm::vec4 Color(const nlohmann::json& v, const char* key, glm::vec4 fallback) {
    auto it = v.find(key);
    if (it == v.end())
        return fallback;
    glm::vec4 c{1.0f};
    for (size_t i = 0; i < 4 && i < it->size(); ++i)
        c[static_cast<int>(i)] = it->at(i).get<float>();
    return c;
}

// A node's local frame on the canvas: canvas point = origin + scale * local point.
struct Frame {
    // For a node with a RectTransform this is its pivot on the canvas, so its own scale grows or
    // shrinks it about the pivot.
    glm::vec2 origin{0.0f};
    glm::vec2 scale{1.0f};
    UIRect local; // the node's rectangle in its own frame
};

// Recurses through the parents, so the cost grows with the node's depth. Without a canvas above
// it, a node ends at the default frame: an empty rectangle at (0, 0) with scale 1.
Frame FrameOf(const GameObject* go) {
    if (!go)
        return {};
    // The outermost canvas ends the climb, and its own transform is ignored. A nested canvas has a
    // depth above 0 and is laid out like any other node.
    if (const auto* canvas = go->GetComponent<Canvas>(); canvas && canvas->Depth() == 0)
        return {{0, 0}, {1, 1}, {{0, 0}, UIScreen::CanvasSize()}};
    const Frame parent = FrameOf(go->parent());
    const auto* rt = go->GetComponent<RectTransform>();
    const glm::vec3 lp = go->transform().localPosition();
    const glm::vec2 ls{go->transform().localScale().x, go->transform().localScale().y};
    if (!rt) {
        // A plain node inherits its parent's rectangle, moved and scaled like any node.
        const glm::vec2 origin = parent.origin + parent.scale * glm::vec2(lp.x, lp.y);
        return {origin, parent.scale * ls, parent.local};
    }
    // With a 1080 x 1920 parent starting at (0, 0), anchors and pivot at 0.5 and a sizeDelta of
    // 100, both anchors land on (540, 960), the size is 100 x 100 and the local rectangle runs
    // from -50 to 50. With anchors 0 and 1 the parent's size is added instead, so a sizeDelta of
    // -40 leaves 1040 x 1880.
    const glm::vec2 psize = parent.local.size();
    const glm::vec2 amin = parent.local.min + rt->anchorMin * psize;
    const glm::vec2 amax = parent.local.min + rt->anchorMax * psize;
    const glm::vec2 size = (amax - amin) + rt->sizeDelta;
    const glm::vec2 anchorPoint = amin + (amax - amin) * rt->pivot;
    const glm::vec2 pivotLocal = anchorPoint + glm::vec2(lp.x, lp.y);
    Frame f;
    // The offset is in the parent's units, so only the parent's scale applies to it; the node's
    // own scale acts on its rectangle and its children.
    f.origin = parent.origin + parent.scale * pivotLocal;
    f.scale = parent.scale * ls;
    f.local = {-rt->pivot * size, (glm::vec2(1.0f) - rt->pivot) * size};
    return f;
}
} // namespace

// Sides are held at 1 or more, which keeps ScaleFactor above 0 for the divisions by it.
void UIScreen::SetSize(int w, int h) {
    g_screen = {std::max(1, w), std::max(1, h)};
}
glm::ivec2 UIScreen::Size() {
    return g_screen;
}
float UIScreen::ScaleFactor() {
    // The tighter side decides, and the other side gains canvas units: 1080 x 2400 pixels give
    // min(1, 1.25) = 1 and a canvas of 1080 x 2400, while 1440 x 2560 gives 1.33 and 1080 x 1920.
    return std::min(g_screen.x / ReferenceWidth, g_screen.y / ReferenceHeight);
}
glm::vec2 UIScreen::CanvasSize() {
    return glm::vec2(g_screen) / ScaleFactor();
}

glm::vec2 RectTransform::rectSize() const {
    return FrameOf(gameObject()).local.size();
}

UIRect RectTransform::WorldRect() const {
    const Frame f = FrameOf(gameObject());
    const glm::vec2 a = f.origin + f.scale * f.local.min;
    const glm::vec2 b = f.origin + f.scale * f.local.max;
    // A negative scale or size swaps the corners, and UIRect::Contains needs min below max, so
    // they are sorted per axis.
    return {glm::min(a, b), glm::max(a, b)};
}

void RectTransform::Load(const nlohmann::json& v) {
    anchorMin = V2(v, "anchorMin", anchorMin);
    anchorMax = V2(v, "anchorMax", anchorMax);
    // Stretching replaces the anchors read above, but "size" is read after it and can still inset
    // the rectangle: stretch with a size of [-20, -20] leaves 10 units free on each side when the
    // pivot is centred.
    if (auto it = v.find("stretch"); it != v.end() && it->get<bool>()) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        sizeDelta = {0, 0};
    }
    pivot = V2(v, "pivot", pivot);
    sizeDelta = V2(v, "size", sizeDelta);
    // Anchors are shares of the parent's rect, the lower-left one below the upper-right one; a
    // size may be negative (a stretched rect narrower than its parent), a pivot anywhere.
    for (int i = 0; i < 2; ++i)
        if (!(anchorMin[i] >= 0.0f && anchorMin[i] <= anchorMax[i] && anchorMax[i] <= 1.0f))
            throw std::runtime_error("\"anchorMin\" and \"anchorMax\" must be shares from 0 "
                                     "to 1, the first no larger than the second");
}

void RectTransform::Dump(nlohmann::json& out) const {
    const UIRect r = WorldRect();
    out["rect"] = {r.min.x, r.min.y, r.max.x, r.max.y};
}

int Canvas::Depth() const {
    int depth = 0;
    // Starts at the parent, so a canvas does not count itself and the outermost one has depth 0.
    for (const GameObject* g = gameObject()->parent(); g; g = g->parent())
        if (g->GetComponent<Canvas>())
            ++depth;
    return depth;
}

// The order outranks the nesting: order 5 at depth 0 draws after order 0 at depth 2. Two canvases
// equal in both give false either way round, so this comparison leaves their order to the caller.
bool Canvas::DrawsBefore(const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder)
        return a->sortingOrder < b->sortingOrder;
    return a->Depth() < b->Depth();
}

void Canvas::Load(const nlohmann::json& v) {
    sortingOrder = ReadWhole(v, "sortingOrder", sortingOrder, -1000, 1000);
}
void Canvas::Dump(nlohmann::json& out) const {
    out["sortingOrder"] = sortingOrder;
}

void CanvasGroup::Load(const nlohmann::json& v) {
    alpha = ReadNumber(v, "alpha", alpha, 0.0f, 1.0f);
    interactable = v.value("interactable", interactable);
    blocksRaycasts = v.value("blocksRaycasts", blocksRaycasts);
}
void CanvasGroup::Dump(nlohmann::json& out) const {
    out["alpha"] = alpha;
}

void Graphic::Load(const nlohmann::json& v) {
    color = Color(v, "color", color);
    raycastTarget = v.value("raycastTarget", raycastTarget);
}
void Graphic::Dump(nlohmann::json& out) const {
    out["color"] = {color.r, color.g, color.b, color.a};
}

void Image::Load(const nlohmann::json& v) {
    Graphic::Load(v);
    sprite = v.value("sprite", sprite);
    fillAmount = ReadNumber(v, "fillAmount", fillAmount, 0.0f, 1.0f);
    // In reference pixels, as the rect sizes: a corner is at most half a screen round.
    cornerRadius = ReadNumber(v, "cornerRadius", cornerRadius, 0.0f, 1000.0f);
    outlineWidth = ReadNumber(v, "outlineWidth", outlineWidth, 0.0f, 1000.0f);
    outlineColor = Color(v, "outlineColor", outlineColor);
    const std::string fill = v.value("fillMethod", std::string("None"));
    fillMethod = fill == "Horizontal"  ? FillMethod::Horizontal
                 : fill == "Vertical"  ? FillMethod::Vertical
                 : fill == "Radial360" ? FillMethod::Radial360
                                       : FillMethod::None;
}
void Image::Dump(nlohmann::json& out) const {
    if (fillMethod != FillMethod::None)
        out["fillAmount"] = fillAmount;
    if (!sprite.empty())
        out["sprite"] = sprite;
}

void Text::Load(const nlohmann::json& v) {
    Graphic::Load(v);
    text = v.value("text", text);
    fontSize = ReadNumber(v, "fontSize", fontSize, 1.0f, 1000.0f); // reference pixels
    bold = v.value("bold", bold);
    const std::string a = v.value("alignment", std::string("Center"));
    alignment = a == "Left" ? Align::Left : a == "Right" ? Align::Right : Align::Center;
}
void Text::Dump(nlohmann::json& out) const {
    out["text"] = text;
}

namespace {
void (*g_clickHook)() = nullptr;
} // namespace

void Button::SetClickHook(void (*hook)()) {
    g_clickHook = hook;
}

// A button that is not interactable runs neither the hook nor its listeners.
void Button::Click() {
    if (!interactable)
        return;
    if (g_clickHook)
        g_clickHook();
    auto listeners = onClick_; // a listener may replace the list
    for (auto& fn : listeners)
        fn();
}
void Button::Load(const nlohmann::json& v) {
    interactable = v.value("interactable", interactable);
}
void Button::Dump(nlohmann::json& out) const {
    out["listeners"] = onClick_.size();
}

void EventTrigger::Add(Kind kind, const void* owner, const std::string& name, Handler h) {
    entries_.push_back({kind, owner, name, std::move(h)});
}

// Takes off every entry that matches all three values, so a handler added twice under one name
// goes with a single call.
void EventTrigger::Remove(Kind kind, const void* owner, const std::string& name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) {
                                      return e.kind == kind && e.owner == owner && e.name == name;
                                  }),
                   entries_.end());
}

bool EventTrigger::Has(Kind kind) const {
    return Count(kind) > 0;
}

size_t EventTrigger::Count(Kind kind) const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](auto& e) { return e.kind == kind; }));
}

// Handlers run in the order they were added, and each gets the same event object, so a change made
// by one is seen by the next. One removed during the call still runs this time; one added waits
// for the next call.
void EventTrigger::Fire(Kind kind, PointerEventData& e) {
    // A handler may add or remove entries while it runs, so the handlers are copied before any
    // is called. The first few copies live on the stack: a drag, fired every frame a finger
    // moves, allocates nothing.
    constexpr size_t kOnStack = 4;
    std::array<Handler, kOnStack> few;
    std::vector<Handler> more;
    size_t n = 0;
    for (auto& entry : entries_) {
        if (entry.kind != kind)
            continue;
        if (n < kOnStack)
            few[n] = entry.handler;
        else
            more.push_back(entry.handler);
        ++n;
    }
    // With six matching handlers n is 6: the first four run from the array and the other two from
    // the vector, which keeps their order.
    for (size_t i = 0; i < std::min(n, kOnStack); ++i)
        few[i](e);
    for (auto& h : more)
        h(e);
}

void EventTrigger::Dump(nlohmann::json& out) const {
    out["down"] = Count(Kind::PointerDown);
    out["up"] = Count(Kind::PointerUp);
    out["drag"] = Count(Kind::Drag);
}

} // namespace engine
