#pragma once

#include "game/factory/PressStation.h"

namespace game {

// A line's mold: presses every passing piece into the line's chocolate; its level speeds up the
// line's buffer.
class MoldControl : public PressStation {
public:
    static const Kind kMold;

    int MoldEmployLv() const { return Level(); }
    void SetMoldEmployLv(int v) { SetLevel(v); }
    int MoldEmployMoney() const { return Owed(); }
    void SetMoldEmployMoney(int v) { SetOwed(v); }
    // What the line's buffer adds to its pace: 0.15 a level.
    float GetSpeed() const { return kMold.speedPerLevel * static_cast<float>(Level()); }

protected:
    const Kind& kind() const override { return kMold; }
    void FindLevelModels() override;
    const char* pressRoot() const override { return "mech_5_root"; }
    const char* smokeChild() const override { return "moldFX"; }
};

} // namespace game
