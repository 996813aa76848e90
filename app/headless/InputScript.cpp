/*
 * Turns a text of timed pointer events into a sorted list and hands them to the UI's event system
 * as play time passes. Load reads a file and gives its text to Parse, which checks each line and
 * sorts what it read. FeedUntil then walks the list with a cursor that moves forward until the
 * next Parse sets it back to the start. Feeding relies on a Parse that succeeded, since the sort
 * comes last.
 */
#include "app/headless/InputScript.h"

#include "app/cli/NumberParse.h"
#include "app/cli/QuoteText.h"
#include "app/headless/InputRecorder.h"

#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {

namespace {
// The latest an event may come: a day of play.
constexpr double kLastTime = 86400;
// Pointer numbers a script may give: the window's mouse is -1, fingers count up from 0 and the
// keys' joystick finger is 1000.
constexpr int64_t kLowestPointer = -1;
constexpr int64_t kHighestPointer = 1000;
} // namespace

const char* ToString(InputEvent::Kind kind) {
    switch (kind) {
    case InputEvent::Kind::Down:
        return "down";
    case InputEvent::Kind::Drag:
        return "drag";
    case InputEvent::Kind::Up:
        return "up";
    }
    // Reached only by a value outside the enumerators; it gives every path a return.
    return "up";
}

void FeedPointer(InputEvent::Kind kind, const glm::vec2& position, int pointer,
                 InputRecorder* recorder) {
    // Recorded before the UI gets the event, so the line is written before anything the event sets
    // off.
    if (recorder)
        recorder->Record(kind, position, pointer);
    switch (kind) {
    case InputEvent::Kind::Down:
        engine::EventSystem::PointerDown(position, pointer);
        break;
    case InputEvent::Kind::Drag:
        engine::EventSystem::PointerDrag(position, pointer);
        break;
    case InputEvent::Kind::Up:
        engine::EventSystem::PointerUp(position, pointer);
        break;
    }
}

// The old events and the cursor are dropped first, so a failed parse never leaves the former
// script in place.
bool InputScript::Parse(const std::string& text, std::string& error) {
    events_.clear();
    next_ = 0;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The comment is cut before the split: "1.5 down 10 20 # tap" yields four words, and a
        // line of comment alone yields none and is skipped, though it still counts towards the
        // number in messages.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty())
            continue;
        InputEvent e;
        double x = 0, y = 0;
        const auto bad = [&](const std::string& why) {
            error = "input line " + std::to_string(number) + ": " + why + ": " + QuoteText(line);
            return false;
        };
        if (w.size() != 4 && w.size() != 5)
            return bad("expected <seconds> down|drag|up <x> <y> [<pointer>]");
        if (!ParseDouble(w[0], e.time) || e.time < 0 || e.time > kLastTime)
            return bad("expected a time from 0 to 86400 seconds (a day of play)");
        if (w[1] == "down")
            e.kind = InputEvent::Kind::Down;
        else if (w[1] == "drag")
            e.kind = InputEvent::Kind::Drag;
        else if (w[1] == "up")
            e.kind = InputEvent::Kind::Up;
        else
            return bad("unknown event " + QuoteText(w[1]));
        // A pointer position is a float on its way in: anything beyond that range is no place.
        const auto inFloats = [](double v) { return std::fabs(v) <= FLT_MAX; };
        // Tested as doubles, before the casts below, because converting a value outside float's
        // range is undefined. A NaN fails the comparison too.
        if (!ParseDouble(w[2], x) || !ParseDouble(w[3], y) || !inFloats(x) || !inFloats(y))
            return bad("expected a position of two numbers within +-3.4e38 pixels");
        e.position = {static_cast<float>(x), static_cast<float>(y)};
        if (w.size() == 5) {
            int64_t pointer = 0;
            if (!ParseInt64(w[4], pointer) || pointer < kLowestPointer || pointer > kHighestPointer)
                return bad("expected a pointer number from -1 to 1000");
            e.pointer = static_cast<int>(pointer);
        }
        events_.push_back(e);
    }
    // Events keep their written order when they share a time.
    std::stable_sort(events_.begin(), events_.end(),
                     [](auto& a, auto& b) { return a.time < b.time; });
    return true;
}

bool InputScript::Load(const std::string& path, std::string& error) {
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    // Opening a directory can succeed on some platforms, hence the file type test; with `ec` it
    // reports failure as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec) || !in) {
        error = "cannot read input file " + path + " (it must be a readable file)";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), error);
}

void InputScript::FeedUntil(double now, InputRecorder* recorder) {
    // The slack absorbs rounding in the summed frame times: an event at 0.5 is still fed when
    // `now` is 0.4999999999, not a frame later.
    while (next_ < events_.size() && events_[next_].time <= now + 1e-9) {
        const InputEvent& e = events_[next_++];
        FeedPointer(e.kind, e.position, e.pointer, recorder);
    }
}

} // namespace app
