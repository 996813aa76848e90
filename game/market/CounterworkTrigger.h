#pragma once

#include "engine/core/Component.h"

namespace game {

class CounterUnLockTrigger;

// A counter's work zone: passes its contacts on to the counter.
class CounterworkTrigger : public engine::Component {
public:
    CounterUnLockTrigger* counterUnLockTrigger = nullptr;

    std::string TypeName() const override { return "CounterworkTrigger"; }
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

// A counter's upgrade pad: passes its contacts on to the counter.
class CounterupLvTrigger : public engine::Component {
public:
    CounterUnLockTrigger* counterUnLockTrigger = nullptr;

    std::string TypeName() const override { return "CounterupLvTrigger"; }
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

} // namespace game
