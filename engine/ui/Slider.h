#pragma once

#include "engine/ui/UI.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

// A value picked by pressing or dragging along a horizontal track, from `minValue` at its left
// edge to `maxValue` at its right. The slider's own rectangle is the track; a child "Fill" (an
// image filled from the left) shows how far along the value is and a child "Handle" stands at
// that point, each when the template has it. The slider takes its presses and drags through an
// event trigger on its own object, added when the template has none.
class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    // Only whole numbers: a press between two lands on the nearer.
    bool wholeNumbers = false;
    bool interactable = true;

    void Awake() override;
    void OnDestroy() override;
    std::string TypeName() const override { return "Slider"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    float value() const { return value_; }
    // Moves to `v` (kept within the range, rounded when whole) and tells the listeners when the
    // value changed.
    void SetValue(float v);
    // The same without telling anyone: for a window that shows what is stored.
    void SetValueWithoutNotify(float v);
    // How far along the track the value is, 0 at the left to 1 at the right.
    float normalizedValue() const;

    // Called with the new value whenever a press, a drag or SetValue changes it.
    void AddListener(std::function<void(float)> fn) { onValueChanged_.push_back(std::move(fn)); }
    void RemoveAllListeners() { onValueChanged_.clear(); }
    // Called once the finger that moved the slider lifts, with the value it left.
    void AddReleaseListener(std::function<void(float)> fn) { onRelease_.push_back(std::move(fn)); }

private:
    float Clamped(float v) const;
    void FollowPointer(const PointerEventData& e);
    void ShowValue();

    float value_ = 0.0f;
    EventTrigger* trigger_ = nullptr;
    bool dragging_ = false;
    std::vector<std::function<void(float)>> onValueChanged_;
    std::vector<std::function<void(float)>> onRelease_;
};

} // namespace engine
