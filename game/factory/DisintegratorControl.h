#pragma once

#include "game/factory/UpgradeStation.h"

namespace game {

// The disintegrator's pad behind the intake: a station with its own level, shown on its panel
// and models only.
class disintegratorControl : public UpgradeStation {
public:
    static const Kind kDisintegrator;

    int DisEmployLv() const { return Level(); }
    void SetDisEmployLv(int v) { SetLevel(v); }
    int DisEmployMoney() const { return Owed(); }
    void SetDisEmployMoney(int v) { SetOwed(v); }
    // 0.2 a level; nothing in the factory runs on it.
    float GetSpeedRate() const { return 0.2f * static_cast<float>(Level()); }

protected:
    const Kind& kind() const override { return kDisintegrator; }
};

} // namespace game
