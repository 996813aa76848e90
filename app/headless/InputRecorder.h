#pragma once

#include "app/headless/InputScript.h"

#include <glm/glm.hpp>

#include <cstdio>
#include <string>

namespace app {

// Writes the pointer input a session hands the game as an input script that --input replays:
// one line an event, timed from the start of play. Each line is flushed as it is written, so a
// session that is killed still leaves every event up to then.
class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Creates (or empties) the file and writes a comment saying how to replay it; false with
    // the reason when it can't be written.
    bool Open(const std::string& path, const std::string& about, std::string& error);
    // The time events are stamped with: seconds of play so far (0 before play starts).
    void SetNow(double playTime) { now_ = playTime; }
    void Record(InputEvent::Kind kind, const glm::vec2& position, int pointer);
    // False once a write has failed.
    bool good() const { return good_; }

    // One script line for the event, without its newline. The time is cut (not rounded) to the
    // microsecond, so a replay never hands the event over a frame later than it came.
    static std::string Line(double time, InputEvent::Kind kind, const glm::vec2& position,
                            int pointer);

private:
    std::FILE* file_ = nullptr;
    double now_ = 0.0;
    bool good_ = true;
};

} // namespace app
