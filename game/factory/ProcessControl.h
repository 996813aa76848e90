#pragma once

#include "game/factory/PressStation.h"

namespace game {

// A line's process station: a second press that finishes the pieces the same way. Its level
// shows on its panel and models only.
class ProcessControl : public PressStation {
public:
    static const Kind kProcess;

    int ProcessEmployLv() const { return Level(); }
    void SetProcessEmployLv(int v) { SetLevel(v); }
    int ProcessEmployMoney() const { return Owed(); }
    void SetProcessEmployMoney(int v) { SetOwed(v); }

protected:
    const Kind& kind() const override { return kProcess; }
    const char* pressRoot() const override { return "mech_6_root"; }
};

} // namespace game
