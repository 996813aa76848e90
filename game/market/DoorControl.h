#pragma once

#include "engine/core/Component.h"

namespace engine {
class Animator;
}

namespace game {

// The market's back door: swings open away from the player or a porter coming through, stays
// open while anyone is in its doorway and closes three seconds after the last one left.
class DoorControl : public engine::Component {
public:
    static constexpr float CloseDelay = 3.0f;

    engine::Animator* animator = nullptr;
    int num = 0;
    bool isOpen = false;

    std::string TypeName() const override { return "DoorControl"; }
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Dump(nlohmann::json& out) const override;

    void closeDoor();
};

// The market's front and exit doors: slide open while anyone (the player, a customer) walks
// through and close three seconds after the last one left.
class AutoDoorControl : public engine::Component {
public:
    static constexpr float CloseDelay = 3.0f;

    engine::Animator* animator = nullptr;
    int num = 0;

    std::string TypeName() const override { return "AutoDoorControl"; }
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Dump(nlohmann::json& out) const override;

    void CloseDoor();
};

} // namespace game
