#pragma once

#include "game/ui/WindowInfo.h"

#include <functional>
#include <memory>

namespace game {

class BaseWindow;

// Runs a window's opening (`opening`) or closing animation of the given kind on unscaled time,
// from the state the window was put in, and calls `done` when it completes (for ScaleAndAlpha,
// when the scale part completes). Returns a handle that StopWindowAnimation stops without
// completing.
std::shared_ptr<void> PlayWindowAnimation(BaseWindow& window, OpenAnimType type, bool opening,
                                          std::function<void()> done);
void StopWindowAnimation(const std::shared_ptr<void>& handle);

} // namespace game
