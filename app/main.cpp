/*
 * Runs the command line and returns its result, passed through QuickExit, as the process exit
 * code.
 */
#include "app/cli/CommandLine.h"
#include "app/headless/QuickExit.h"

#include "engine/platform/HugePageHeap.h"

#ifdef BEANTOBAR_HAS_WINDOW
#include "app/cli/WindowModule.h"
#endif

int main(int argc, char** argv) {
    engine::HugePageHeap::Prepare();
    app::QuickExit::Allow();
#ifdef BEANTOBAR_HAS_WINDOW
    // Only this branch needs the window module linked in.
    return app::QuickExit::Finish(app::RunCommandLine(argc, argv, &app::RunWindowModule));
#else
    return app::QuickExit::Finish(app::RunCommandLine(argc, argv));
#endif
}
