#pragma once

#include "engine/core/Component.h"

namespace game {

// "Drag to move" over the joystick area for a new player: shown only when play starts on a store
// that holds nothing yet, and gone for good once the character takes its first step.
class MoveHint : public engine::Component {
public:
    void Start() override;
    void Update() override;
    void Dump(nlohmann::json& out) const override;

private:
    bool shown_ = false;
};

} // namespace game
