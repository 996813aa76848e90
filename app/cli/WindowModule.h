#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace app {

struct RunOptions;

// The window side of the game (SDL, GL, fonts, audio and the X libraries under them) lives in a
// module of its own next to the program, so that a headless run or the prefs tool never loads
// those libraries: they cost a headless start more than the game's own start-up does.
inline constexpr const char* kWindowModuleName = "beantobar-window.so";
// What the module exports: a function that hands back its windowed runner.
inline constexpr const char* kWindowModuleEntry = "beantobar_window_runner";

// Where the module is looked for: next to the running program.
std::filesystem::path WindowModulePath();

// Loads the module and runs the windowed game with it; 1 with a message when the module is
// missing or broken (a headless run needs none).
int RunWindowModule(const RunOptions& options, const std::string& programPath, std::ostream& out,
                    std::ostream& err);

} // namespace app
