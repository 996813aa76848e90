/*
 * Turns presses and drags along a track into a value between two limits, and shows that value on
 * an optional fill and handle. Awake hooks three handlers into an event trigger: the press starts
 * a drag, drags move the value only while one is on, and the release ends it. Pointer moves go
 * through SetValue, so they are clamped, shown and announced just as a call from code is.
 */
#include "engine/ui/Slider.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::Awake() {
    trigger_ = gameObject()->GetComponent<EventTrigger>();
    if (!trigger_)
        trigger_ = gameObject()->AddComponent<EventTrigger>();
    trigger_->Add(EventTrigger::Kind::PointerDown, this, "Slider", [this](PointerEventData& e) {
        if (!interactable || !enabled())
            return;
        dragging_ = true;
        FollowPointer(e);
    });
    trigger_->Add(EventTrigger::Kind::Drag, this, "Slider", [this](PointerEventData& e) {
        // Only the press checks interactable, so a drag already begun carries on if that is
        // switched off midway.
        if (dragging_)
            FollowPointer(e);
    });
    trigger_->Add(EventTrigger::Kind::PointerUp, this, "Slider", [this](PointerEventData&) {
        if (!dragging_)
            return;
        dragging_ = false;
        const auto listeners = onRelease_; // a listener may add another
        for (auto& fn : listeners)
            fn(value_);
    });
    ShowValue();
}

void Slider::OnDestroy() {
    // The handlers capture this, so they must leave a trigger that outlives the slider.
    if (trigger_ && !trigger_->destroyed())
        for (auto kind : {EventTrigger::Kind::PointerDown, EventTrigger::Kind::Drag,
                          EventTrigger::Kind::PointerUp})
            trigger_->Remove(kind, this, "Slider");
    trigger_ = nullptr;
}

float Slider::Clamped(float v) const {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass straight through std::clamp, so anything not finite becomes the low end
    // first.
    v = std::clamp(std::isfinite(v) ? v : lo, lo, hi);
    // Rounding can step outside a fractional range: with limits 0 and 2.5, 2.5 rounds to 3 and is
    // brought back to 2.
    return wholeNumbers ? std::clamp(std::round(v), std::ceil(lo), std::floor(hi)) : v;
}

float Slider::normalizedValue() const {
    const float span = maxValue - minValue;
    return span > 0.0f ? std::clamp((value_ - minValue) / span, 0.0f, 1.0f) : 0.0f;
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamped(v);
    ShowValue();
}

void Slider::SetValue(float v) {
    const float before = value_;
    SetValueWithoutNotify(v);
    // Compared after clamping and rounding, so dragging past an end tells nobody again.
    if (value_ == before)
        return;
    const auto listeners = onValueChanged_; // a listener may add another
    for (auto& fn : listeners)
        fn(value_);
}

void Slider::FollowPointer(const PointerEventData& e) {
    const auto* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt)
        return;
    const UIRect track = rt->WorldRect();
    const float width = track.size().x;
    if (width <= 0.0f)
        return;
    // A track starting at 100 and 200 wide, touched at 150, gives 0.25; over a range of 0 to 10
    // that is 2.5.
    const float along = (UIScreen::PixelsToCanvas(e.position).x - track.min.x) / width;
    SetValue(minValue + std::clamp(along, 0.0f, 1.0f) * (maxValue - minValue));
}

void Slider::ShowValue() {
    const float t = normalizedValue();
    if (GameObject* fill = gameObject()->Find("Fill"))
        if (auto* image = fill->GetComponent<Image>()) {
            image->fillMethod = Image::FillMethod::Horizontal;
            image->fillAmount = t;
        }
    if (GameObject* handle = gameObject()->Find("Handle"))
        if (auto* rt = handle->GetComponent<RectTransform>())
            rt->anchorMin.x = rt->anchorMax.x = t;
}

void Slider::Load(const nlohmann::json& v) {
    minValue = v.value("minValue", minValue);
    maxValue = v.value("maxValue", maxValue);
    wholeNumbers = v.value("wholeNumbers", wholeNumbers);
    interactable = v.value("interactable", interactable);
    // Read last, since clamping needs the limits and rounding loaded above; listeners are not
    // told.
    value_ = Clamped(v.value("value", value_));
}

void Slider::Dump(nlohmann::json& out) const {
    out["value"] = value_;
}

} // namespace engine
