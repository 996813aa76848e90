// Scripted pointer input, one event a line. Whatever the text, the script parses into events
// within the game's limits (finite times within a day, positions a float holds) or is refused
// with the line's number.
#include "fuzz/FuzzSupport.h"

#include "app/headless/InputScript.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::QuietLog();
    app::InputScript script;
    std::string error;
    if (!script.Parse(fuzzing::Text(data, size), error)) {
        if (error.find("line ") == std::string::npos)
            std::abort();
        return 0;
    }
    double last = 0;
    for (const app::InputEvent& e : script.events()) {
        if (!(e.time >= 0 && e.time <= 86400) || !std::isfinite(e.position.x) ||
            !std::isfinite(e.position.y) || e.time < last)
            std::abort();
        last = e.time;
    }
    return 0;
}
