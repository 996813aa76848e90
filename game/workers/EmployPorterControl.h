#pragma once

#include "game/workers/EmployControl.h"

namespace engine {
class NavMeshAgent;
}

namespace game {

class PorterControl;

// A porter slot: porter s carries chocolate of kind s; each level makes it walk faster and
// carry one more piece.
class EmployPorterControl : public EmployControl {
public:
    static constexpr const char* PORTEREMPLOYLV = "PORTEREMPLOYLV";
    static constexpr const char* PORTEREMPLOYMONEY = "PORTEREMPLOYMONEY";

    engine::GameObject* Porter = nullptr;
    PorterControl* porterControl = nullptr;
    // The porter's walker, kept to set its walking speed.
    engine::NavMeshAgent* m_Agent = nullptr;

    explicit EmployPorterControl(int _bh);

    int PorterEmployLv() const { return EmployLv(); }
    void SetPorterEmployLv(int value) { SetEmployLv(value); }
    int PorterEmployMoney() const { return EmployMoney(); }
    static float WalkSpeed(int level) { return 3.0f + 0.5f * static_cast<float>(level); }
    std::string EffectText(int level) const override {
        return "Carries:\n" + std::to_string(level);
    }

protected:
    void SetUpWorker(int level) override;
    void ApplyUpgrade(int level) override;

private:
    void ApplyLevel(int level);
};

} // namespace game
