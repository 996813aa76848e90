#pragma once

#include "engine/core/Component.h"

namespace game {

class DisplayControl;

// The zone in front of a pickup where carriers stand to be handed its chocolate.
class DisplaySignTrigger : public engine::Component {
public:
    DisplayControl* displayControl = nullptr;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

} // namespace game
