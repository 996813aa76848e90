#pragma once

#include "game/factory/UpgradeStation.h"

namespace game {

// The roaster over the first belt, inside the intake machine: it glows and smokes while pieces
// pass, and its level sets the intake machine's pace (1 + 0.8 a level).
class RoasterTrigger : public UpgradeStation {
public:
    static const Kind kRoaster;

    // Pieces inside its volume now.
    int piecesInside = 0;
    engine::GameObject* Smoke = nullptr;
    engine::GameObject* light = nullptr;

    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    int RoasterEmployLv() const { return Level(); }
    void SetRoasterEmployLv(int v) { SetLevel(v); }
    int RoasterEmployMoney() const { return Owed(); }
    void SetRoasterEmployMoney(int v) { SetOwed(v); }
    // What the intake machine adds to its pace: 0.8 a level.
    float GetSpeedRate() const { return kRoaster.speedPerLevel * static_cast<float>(Level()); }
    void FxActive(bool on);

    void Dump(nlohmann::json& out) const override;

protected:
    const Kind& kind() const override { return kRoaster; }
    void FindLevelModels() override;
};

} // namespace game
