#pragma once

#include "engine/core/Component.h"

namespace game {

class PlayerControl;

// A gate in the world that puts the axe away or takes it out depending on the way the player
// walks through it: towards -z (out to the garden) shows it, towards +z (into the market) hides it.
class AxeControl : public engine::Component {
public:
    float startPos = 0.0f;
    float endPos = 0.0f;
    PlayerControl* playerControl = nullptr;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Dump(nlohmann::json& out) const override;

private:
    // The player with free hands; asking also switches chopping on or off, as the carry logic does.
    bool PassesGate(engine::Collider* other);
};

} // namespace game
