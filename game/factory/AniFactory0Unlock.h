#pragma once

#include "engine/core/Component.h"

namespace game {

class Factory0Control;

// On the intake machine's unlock animation: its last frame shows the working machine.
class AniFactory0Unlock : public engine::Component {
public:
    Factory0Control* factory0Control = nullptr;

    void Start() override;
    void OnAnimationEvent(const std::string& name) override;
    void SetUseActive();
};

} // namespace game
