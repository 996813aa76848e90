#pragma once

#include "engine/core/Component.h"

namespace game {

class DisplayControl;

// The volume at the end of a line's branch that takes finished pieces into the pickup.
class DisplayProductionTrigger : public engine::Component {
public:
    DisplayControl* displayControl = nullptr;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
};

} // namespace game
