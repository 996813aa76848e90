#pragma once

namespace app {

// Parses the command line and runs the game, the headless runner or the prefs tool.
// Returns the process exit code: 0 done, 1 failed, 2 bad usage.
int RunCommandLine(int argc, char** argv);

} // namespace app
