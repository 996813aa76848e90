#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace game {

// One slot of a pickup's rack: it always shows its line's finished chocolate.
class ChocolateDisplayControl : public engine::Component {
public:
    std::vector<engine::GameObject*> condition;
    int nowbh = 0;

    // Room for every look a chocolate has (raw, roasted and each kind's), made with the rack, so
    // that a slot coming into use in play lists its looks without allocating.
    ChocolateDisplayControl() { condition.reserve(kLooks); }
    static constexpr size_t kLooks = 12;

    void Start() override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
