#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {

// The screen's size and how the 1080 x 1920 portrait reference canvas maps onto it.
class UIScreen {
public:
    static constexpr float ReferenceWidth = 1080.0f;
    static constexpr float ReferenceHeight = 1920.0f;
    static void SetSize(int widthPixels, int heightPixels);
    static glm::ivec2 Size();
    // Canvas units per pixel is 1 / ScaleFactor(); the whole reference always fits.
    static float ScaleFactor();
    static glm::vec2 CanvasSize();
    static glm::vec2 PixelsToCanvas(const glm::vec2& pixels) { return pixels / ScaleFactor(); }
};

// A pointer (finger or mouse) on the screen, in pixels with the origin at the bottom left.
struct PointerEventData {
    int pointerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f};
};

struct UIRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    bool Contains(const glm::vec2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// Placement of a UI node inside its parent's rectangle: anchors, pivot and size. The object's
// local position is the offset of the pivot from its anchor point, its local scale scales it.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};

    // The rectangle's own size (before scaling) and its placement on the canvas.
    glm::vec2 rectSize() const;
    UIRect WorldRect() const;
    std::string TypeName() const override { return "RectTransform"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// A screen-space canvas; its children are the UI drawn on one layer. Higher orders draw later.
// A canvas inside another one keeps its place in its parent's layout but draws, and takes taps,
// in its own turn: by its order, and after the canvases it sits in when the orders are equal. So
// one counter can stay above a panel's backdrop drawn later in the same window.
class Canvas : public Component {
public:
    int sortingOrder = 0;
    // How many canvases this one sits inside.
    int Depth() const;
    // Whether `a` draws before (under) `b`.
    static bool DrawsBefore(const Canvas* a, const Canvas* b);
    std::string TypeName() const override { return "Canvas"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// Transparency of a UI subtree, and whether it takes pointer input.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    std::string TypeName() const override { return "CanvasGroup"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// Something drawn on a canvas; pointer hits land on graphics that are raycast targets.
class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// A coloured (optionally rounded, outlined or filled) rectangle or a named sprite.
class Image : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    float cornerRadius = 0.0f;
    // A border of this width drawn inside the edge in its own colour: a ring round a clear
    // middle when the colour is clear, or a rim that reads on light and dark ground alike.
    float outlineWidth = 0.0f;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::string TypeName() const override { return "Image"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

class Text : public Graphic {
public:
    enum class Align { Left, Center, Right };
    std::string text;
    float fontSize = 48.0f;
    Align alignment = Align::Center;
    bool bold = false;
    Text() { raycastTarget = false; }
    std::string TypeName() const override { return "Text"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// Calls its listeners when tapped (pressed and released over it).
class Button : public Component {
public:
    bool interactable = true;
    void AddListener(std::function<void()> fn) { onClick_.push_back(std::move(fn)); }
    void RemoveAllListeners() { onClick_.clear(); }
    size_t listenerCount() const { return onClick_.size(); }
    void Click();
    // Called on every click of any interactable button before its listeners: how the game
    // makes every button answer a tap (a click sound) without each one wiring it.
    static void SetClickHook(void (*hook)());
    std::string TypeName() const override { return "Button"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

private:
    std::vector<std::function<void()>> onClick_;
};

// Forwards pointer presses, releases and drags on its object to handlers, kept per kind.
class EventTrigger : public Component {
public:
    enum class Kind { PointerDown, PointerUp, Drag };
    using Handler = std::function<void(PointerEventData&)>;
    // A handler is known by its owner and a name, so the owner can take it off again.
    struct Entry {
        Kind kind;
        const void* owner;
        std::string name;
        Handler handler;
    };

    void Add(Kind kind, const void* owner, const std::string& name, Handler h);
    void Remove(Kind kind, const void* owner, const std::string& name);
    bool Has(Kind kind) const;
    size_t Count(Kind kind) const;
    void Fire(Kind kind, PointerEventData& e);
    std::string TypeName() const override { return "EventTrigger"; }
    void Dump(nlohmann::json& out) const override;

private:
    std::vector<Entry> entries_;
};

} // namespace engine
