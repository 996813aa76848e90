#pragma once

#include <iosfwd>
#include <string>

namespace app {

struct RunOptions;

// The windowed game, in a build that has one: runs it and returns the exit code.
using WindowedRunner = int (*)(const RunOptions& options, const std::string& programPath,
                               std::ostream& out, std::ostream& err);

// Parses the command line and runs the game, the headless runner or the prefs tool.
// Returns the process exit code: 0 done, 1 failed, 2 bad usage. Without `windowed`, asking for
// a window fails with a message pointing at --headless.
int RunCommandLine(int argc, char** argv, WindowedRunner windowed = nullptr);

} // namespace app
