#pragma once

#include "engine/core/Component.h"

namespace game {

// The first corner, where the belt from the intake turns onto the main belt.
class corner0Control : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider* other) override;
};

} // namespace game
