/*
 * Writes pointer events to a file as text lines that InputScript::Parse reads back. Record does
 * nothing until Open has succeeded, and it stamps events with the time last given to SetNow. A
 * failed write doesn't stop the session; it only turns `good_` false for good.
 */
#include "app/headless/InputRecorder.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace app {

InputRecorder::~InputRecorder() {
    if (file_)
        std::fclose(file_);
}

bool InputRecorder::Open(const std::string& path, const std::string& about, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ && std::fprintf(file_, "# %s\n", about.c_str()) >= 0 && std::fflush(file_) == 0)
        return true;
    // The reason is taken from errno before fclose gets a chance to change it.
    error = "cannot write the recording " + path + ": " + std::strerror(errno);
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    return false;
}

std::string InputRecorder::Line(double time, InputEvent::Kind kind, const glm::vec2& position,
                                int pointer) {
    // A negative time becomes 0, and 1.2345678 becomes 1.234567.
    const double cut = std::floor(std::max(0.0, time) * 1e6) / 1e6;
    // Nine significant digits give every float back exactly.
    std::string line =
        fmt::format("{:.6f} {} {:.9g} {:.9g}", cut, ToString(kind), position.x, position.y);
    // Left out for pointer 0, which the parser assumes when there is no fifth word.
    if (pointer != 0)
        line += fmt::format(" {}", pointer);
    return line;
}

void InputRecorder::Record(InputEvent::Kind kind, const glm::vec2& position, int pointer) {
    if (!file_)
        return;
    const std::string line = Line(now_, kind, position, pointer);
    if (std::fprintf(file_, "%s\n", line.c_str()) < 0 || std::fflush(file_) != 0)
        good_ = false;
}

} // namespace app
