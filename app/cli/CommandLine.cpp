#include "app/cli/CommandLine.h"

namespace app {

int RunCommandLine(int, char**) {
    return 0;
}

} // namespace app
