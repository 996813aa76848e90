#include "app/cli/CommandLine.h"

#ifdef BEANTOBAR_HAS_WINDOW
#include "app/cli/WindowModule.h"
#endif

int main(int argc, char** argv) {
#ifdef BEANTOBAR_HAS_WINDOW
    return app::RunCommandLine(argc, argv, &app::RunWindowModule);
#else
    return app::RunCommandLine(argc, argv);
#endif
}
