#pragma once

#include "game/harvest/UnlockPad.h"

#include "engine/core/Component.h"

namespace engine {
class Text;
}

namespace game {

class FactoryControl;

// The pad on a locked line's plot: the player standing on it pays the line's price from the
// whole wallet, as much as there is at each tick, and buys the line once it is paid. Only the
// player pays here, and only while the line is locked.
class FactoryLockTriggerNormal : public engine::Component {
public:
    UnlockPad pad;
    FactoryControl* factoryControl = nullptr;
    engine::Text* text = nullptr;
    engine::GameObject* MoneyEndPos = nullptr;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void DecreaseMoney() { pad.Tick(); }

    void Dump(nlohmann::json& out) const override;

private:
    void Bought();
};

} // namespace game
