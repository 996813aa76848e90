#pragma once

#include "app/headless/HeadlessRunner.h"

#include <iosfwd>
#include <string>

namespace app {

// The window's size when the command line names none: a phone held upright.
constexpr int DefaultWindowWidth = 540;
constexpr int DefaultWindowHeight = 960;

// Plays the game in a window until it is closed (or for --frames / --seconds), feeding mouse,
// touch and the direction keys to the UI. With a screenshot path it steps the fixed dt for the
// asked frames, drawing each, and writes the last one as a PNG. Returns the exit code: 0 done,
// 1 failed (no display, no GL, store, assets, start-up, the PNG).
int RunWindowed(const RunOptions& options, const std::string& programPath, std::ostream& out,
                std::ostream& err);

} // namespace app
