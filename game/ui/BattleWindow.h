#pragma once

#include "game/ui/WindowMgr.h"

namespace game {

// The gameplay HUD, open for the whole of play: the joystick area, the resource counters, the
// tips and the hiring panel.
class BattleWindow : public BaseWindow, public BaseWindowWrapper<BattleWindow> {};

} // namespace game
