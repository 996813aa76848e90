/*
 * Configures the seller's hiring slot and passes its level on as the checkout rate of the counter
 * it serves. The worker itself is only placed and looked up here; the level changes the counter,
 * not the seller.
 */
#include "game/workers/EmploySellerControl.h"

#include "game/workers/SellerControl.h"
#include "game/workers/SellerCounter.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace game {

EmploySellerControl::EmploySellerControl(int _bh)
    : EmployControl(
          {SELLEREMPLOYLV, SELLEREMPLOYMONEY, {1000, 1250, 1800, 0}, 3, "Market", "seller"}, _bh) {
    // Waits for this constructor body so that the overrides below can be reached and the pointers
    // they fill are already initialised.
    Restore();
}

engine::GameObject* EmploySellerControl::CreateWorker() {
    engine::GameObject* go = EmployControl::CreateWorker();
    // Each spot lies inside its counter's work zone, so the seller counts as its worker.
    if (go)
        go->transform().SetLocalPosition(bh == 1 ? glm::vec3{6.5f, 0.0f, -9.3f}
                                                 : glm::vec3{6.5f, 0.0f, -5.65f});
    return go;
}

void EmploySellerControl::SetUpWorker(int level) {
    Seller = worker_;
    sellerControl = Seller->GetComponent<SellerControl>();
    // Level 1 keeps the base rate of 1, so nothing is sent; level 2 gives 1 + 0.4 x 2 = 1.8. The
    // counter may not have registered yet, for instance when Restore runs in the constructor.
    if (level >= 2 && counterUnLockTrigger)
        counterUnLockTrigger->SetCheckoutRate(CheckoutRate(level));
}

void EmploySellerControl::ApplyUpgrade(int level) {
    if (counterUnLockTrigger)
        counterUnLockTrigger->SetCheckoutRate(CheckoutRate(level));
}

std::string EmploySellerControl::EffectText(int level) const {
    // Whole percent, so 1.8 reads 180 and not the 179 a float gives.
    return "Checkout:\n" + std::to_string(std::lround(CheckoutRate(level) * 100.0f)) + "%";
}

// Reports only whether a counter has registered, on top of the base slot's values.
void EmploySellerControl::Dump(nlohmann::json& out) const {
    EmployControl::Dump(out);
    out["counter"] = counterUnLockTrigger != nullptr;
}

} // namespace game
