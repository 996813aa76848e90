#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace game {

// The look selector of a chocolate model: child `bh` is the look shown (0 raw, 1 roasted,
// 2k + 1 finished chocolate of kind k).
class ChocolateEndControl : public engine::Component {
public:
    std::vector<engine::GameObject*> condition;
    int bh = 0;

    void OnStart(int bh);
    // Lists the looks, one per child, once: a model's children never change, so showing a look
    // later builds nothing.
    void FindLooks();
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
