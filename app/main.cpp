#include "app/cli/CommandLine.h"

#ifdef BEANTOBAR_HAS_WINDOW
#include "app/window/WindowRunner.h"
#endif

int main(int argc, char** argv) {
#ifdef BEANTOBAR_HAS_WINDOW
    return app::RunCommandLine(argc, argv, &app::RunWindowed);
#else
    return app::RunCommandLine(argc, argv);
#endif
}
