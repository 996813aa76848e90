#pragma once

#include "game/market/MarketPad.h"

namespace game {

class CounterOne;

// A counter's unlock pad: the first counter is free, the second costs 1000. Paid in full, the
// counter is bought and the next one priced.
class CounterLockTrigger : public MarketPad {
public:
    CounterOne* counterOne = nullptr;

    std::string TypeName() const override { return "CounterLockTrigger"; }
    void Start() override;

protected:
    int Price() const override;
    int FullPrice() const override;

private:
    void Bought();
};

} // namespace game
