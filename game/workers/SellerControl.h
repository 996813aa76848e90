#pragma once

#include "engine/core/Component.h"

namespace engine {
class Animator;
}

namespace game {

// A hired seller: it stands in its counter's work zone, which is what keeps the counter serving
// without the player. It has no behaviour of its own beyond its animation.
class SellerControl : public engine::Component {
public:
    engine::Animator* animator = nullptr;

    void Start() override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
