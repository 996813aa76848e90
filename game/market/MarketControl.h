#pragma once

#include "engine/core/Component.h"

#include <array>
#include <vector>

namespace game {

class DisplayGoodsControl;

// The shelf area: gives every shelf its kind and its condition from the shelf counts, and
// refreshes every shelf when the counts change.
class MarketControl : public engine::Component {
public:
    // Entry k-1: the shelves of kind k, in child order.
    std::array<std::vector<DisplayGoodsControl*>, 5> Chocolate;

    std::string TypeName() const override { return "MarketControl"; }
    void Start() override;
    void Dump(nlohmann::json& out) const override;

    void InitMarket();
    // Recomputes every shelf's condition from the current counts and redraws it.
    void SetView();
};

} // namespace game
