#pragma once

#include "engine/core/Component.h"

namespace game {

class FactoryControl;

// On a line's unlock animation: its last frame swaps in the line's machines.
class AniFactoryUnlock : public engine::Component {
public:
    FactoryControl* factoryControl = nullptr;

    void Start() override;
    void OnAnimationEvent(const std::string& name) override;
    void SetUseActive();
};

} // namespace game
