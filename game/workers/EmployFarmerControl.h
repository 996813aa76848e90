#pragma once

#include "game/workers/EmployControl.h"

namespace engine {
class NavMeshAgent;
}

namespace game {

class FarmerControl;

// A farmer slot: farmer s works tree s - 1; each level makes it walk faster and knock more pods
// off with every blow.
class EmployFarmerControl : public EmployControl {
public:
    static constexpr const char* FARMEREMPLOYLV = "FARMEREMPLOYLV";
    static constexpr const char* FARMEREMPLOYMONEY = "FARMEREMPLOYMONEY";

    engine::GameObject* Farmer = nullptr;
    FarmerControl* farmerControl = nullptr;
    // The farmer's walker, kept to set its walking speed.
    engine::NavMeshAgent* m_Agent = nullptr;

    explicit EmployFarmerControl(int _bh);

    int FarmerEmployLv() const { return EmployLv(); }
    void SetFarmerEmployLv(int value) { SetEmployLv(value); }
    int FarmerEmployMoney() const { return EmployMoney(); }
    static float WalkSpeed(int level) { return 3.0f + 0.5f * static_cast<float>(level); }
    // A blow knocks off one pod up to the level's number, chosen at random.
    std::string EffectText(int level) const override {
        return level <= 1 ? "Pods a blow:\n1" : "Pods a blow:\n1 to " + std::to_string(level);
    }

protected:
    engine::GameObject* CreateWorker() override;
    void SetUpWorker(int level) override;
    void ApplyUpgrade(int level) override;

private:
    void ApplyLevel(int level);
};

} // namespace game
