// The entry point of the window module the beantobar program loads when a window is asked for
// (app/cli/WindowModule.h). The game and the engine are the program's own: the module links
// only the window's libraries and finds everything else in the program that loaded it.
#include "app/cli/CommandLine.h"
#include "app/window/WindowRunner.h"

extern "C" __attribute__((visibility("default"))) app::WindowedRunner beantobar_window_runner() {
    return &app::RunWindowed;
}
