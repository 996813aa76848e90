#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace game {

// A crate model that shows a given number of cocoa pieces.
class WoodBacketControl : public engine::Component {
public:
    std::vector<engine::GameObject*> cocoas;
    engine::GameObject* cocoa = nullptr;

    // A crate holds ten pieces; room for them is made with the crate, not when it wakes.
    WoodBacketControl() { cocoas.reserve(10); }

    void Awake() override;
    // Shows the first `nowNum` pieces and hides the rest.
    void OnStart(int nowNum);
    void AllToDisable();
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
