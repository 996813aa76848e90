#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace game {

// One slot of a pickup's rack: it always shows its line's finished chocolate.
class ChocolateDisplayControl : public engine::Component {
public:
    std::vector<engine::GameObject*> condition;
    int nowbh = 0;

    void Start() override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
