#pragma once

#include "game/market/MarketPad.h"

namespace game {

class DisplayGoodsControl;

// A shelf's unlock pad: standing still on it pays the kind's next shelf price; paid in full, the
// shelf is bought, the next one is priced (or the next kind opens) and the player is put at the
// new shelf, ready to stock it.
class DisplayGoodsSignTrigger : public MarketPad {
public:
    DisplayGoodsControl* displayGoodsControl = nullptr;
    int bh = 0;

    std::string TypeName() const override { return "DisplayGoodsSignTrigger"; }
    void Start() override;
    void Dump(nlohmann::json& out) const override;

protected:
    int Price() const override;
    int FullPrice() const override;

private:
    void Bought();
};

} // namespace game
