#pragma once

#include "game/harvest/UnlockPad.h"

#include "engine/core/Component.h"

namespace engine {
class Text;
}

namespace game {

class Factory0Control;

// The free pad in front of the intake machine: a moment on it opens the factory with its first
// line. Once the factory is open it does nothing.
class FactoryLockTrigger : public engine::Component {
public:
    UnlockPad pad;
    Factory0Control* factory0Control = nullptr;
    engine::Text* text = nullptr;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    // Opens the factory: level 1, line 1 unlocked and stored, kind 1 open in the market, all in
    // this one frame; the intake machine plays its unlock.
    void DecreaseMoney();

    void Dump(nlohmann::json& out) const override;
};

} // namespace game
