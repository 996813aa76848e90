#pragma once

namespace game {

// What a seller slot needs of the checkout counter its seller staffs: a raised level speeds the
// counter up. The counter registers itself with the slot when it starts and applies the rate of
// an already hired seller itself.
class SellerCounter {
public:
    virtual void SetCheckoutRate(float rate) = 0;

protected:
    ~SellerCounter() = default;
};

} // namespace game
