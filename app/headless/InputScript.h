#pragma once

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace app {

class InputRecorder;

// Scripted pointer input: one event a line, "<seconds> down|drag|up <x> <y> [<pointer>]",
// seconds from the start of play, pixels from the bottom left, and the pointer the event belongs
// to when several are held at once (0 when left out); "#" starts a comment.
struct InputEvent {
    enum class Kind { Down, Drag, Up };
    double time = 0.0;
    Kind kind = Kind::Down;
    glm::vec2 position{0.0f};
    int pointer = 0;
};

const char* ToString(InputEvent::Kind kind);

// Hands one pointer event to the UI, and to the recorder when there is one: every pointer event
// the app gives the game passes here, scripted or from the window.
void FeedPointer(InputEvent::Kind kind, const glm::vec2& position, int pointer,
                 InputRecorder* recorder);

class InputScript {
public:
    // False with a message naming the line when the text does not parse, or holds a time beyond
    // a day of play or a position beyond what a float holds.
    bool Parse(const std::string& text, std::string& error);
    // False with a message when the path is not a readable file, or as Parse.
    bool Load(const std::string& path, std::string& error);
    // Feeds every event due by `now` to the UI, in order (and to the recorder, when given).
    void FeedUntil(double now, InputRecorder* recorder = nullptr);
    bool done() const { return next_ >= events_.size(); }
    const std::vector<InputEvent>& events() const { return events_; }

private:
    std::vector<InputEvent> events_;
    size_t next_ = 0;
};

} // namespace app
