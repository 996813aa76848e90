#pragma once

#include "game/workers/EmployControl.h"

namespace game {

class SellerControl;
class SellerCounter;

// A seller slot: seller s staffs checkout counter s - 1; its level sets that counter's rate.
class EmploySellerControl : public EmployControl {
public:
    static constexpr const char* SELLEREMPLOYLV = "SELLEREMPLOYLV";
    static constexpr const char* SELLEREMPLOYMONEY = "SELLEREMPLOYMONEY";

    engine::GameObject* Seller = nullptr;
    SellerControl* sellerControl = nullptr;
    // The counter this seller serves; it registers itself when it starts.
    SellerCounter* counterUnLockTrigger = nullptr;

    explicit EmploySellerControl(int _bh);

    int SellerEmployLv() const { return EmployLv(); }
    void SetSellerEmployLv(int value) { SetEmployLv(value); }
    int SellerEmployMoney() const { return EmployMoney(); }
    // The counter's checkout rate with a seller of `level`: the base rate 1 until level 2.
    static float CheckoutRate(int level) {
        return level >= 2 ? 1.0f + 0.4f * static_cast<float>(level) : 1.0f;
    }
    void Dump(nlohmann::json& out) const override;
    std::string EffectText(int level) const override;

protected:
    engine::GameObject* CreateWorker() override;
    void SetUpWorker(int level) override;
    void ApplyUpgrade(int level) override;
};

} // namespace game
