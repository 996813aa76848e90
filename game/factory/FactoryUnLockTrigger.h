#pragma once

#include "engine/core/Component.h"

namespace game {

class Factory0Control;

// The intake's drop zone: a body walking in is shown to the machine, which takes its cocoa.
class FactoryUnLockTrigger : public engine::Component {
public:
    Factory0Control* factory0Control = nullptr;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
};

} // namespace game
