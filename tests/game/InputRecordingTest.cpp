#include "app/headless/InputRecorder.h"
#include "app/headless/InputScript.h"

#include <gtest/gtest.h>

#include <string>

// A recorded line reads back as the event it was made from, and the pointer a line may name
// keeps the older four-word lines as they were.

namespace {

using Kind = app::InputEvent::Kind;

struct LineCase {
    double time;
    Kind kind;
    glm::vec2 position;
    int pointer;
};

TEST(InputRecording, ALineReadsBackAsItsEventNeverLaterThanItCame) {
    const LineCase cases[] = {
        {0.0, Kind::Down, {270.5f, 240.25f}, 0},
        {1.0 / 3.0, Kind::Drag, {0.1f, 959.9f}, -1},
        // The cut to the microsecond keeps a time just under a step from rounding up past it.
        {2.9999996, Kind::Up, {123456.789f, -0.000123f}, 1000},
        {86399.9999999, Kind::Drag, {1e30f, 3.4e38f}, 7},
    };
    for (const LineCase& c : cases) {
        const std::string line = app::InputRecorder::Line(c.time, c.kind, c.position, c.pointer);
        app::InputScript script;
        std::string error;
        ASSERT_TRUE(script.Parse(line + "\n", error)) << line << ": " << error;
        ASSERT_EQ(script.events().size(), 1u);
        const app::InputEvent& e = script.events()[0];
        EXPECT_LE(e.time, c.time) << line;
        EXPECT_GT(e.time, c.time - 1e-6) << line;
        EXPECT_EQ(e.kind, c.kind) << line;
        EXPECT_EQ(e.position, c.position) << line;
        EXPECT_EQ(e.pointer, c.pointer) << line;
    }
}

TEST(InputRecording, APointerIsOptionalAndMustBeOneTheGameGives) {
    struct Case {
        const char* text;
        bool ok;
        int pointer;
    } cases[] = {
        {"1 down 2 3", true, 0},       {"1 down 2 3 0", true, 0},    {"1 drag 2 3 -1", true, -1},
        {"1 up 2 3 1000", true, 1000}, {"1 up 2 3 1001", false, 0},  {"1 up 2 3 -2", false, 0},
        {"1 up 2 3 1.5", false, 0},    {"1 up 2 3 mouse", false, 0}, {"1 up 2 3 4 5", false, 0},
    };
    for (const Case& c : cases) {
        app::InputScript script;
        std::string error;
        EXPECT_EQ(script.Parse(c.text, error), c.ok) << c.text << ": " << error;
        if (c.ok) {
            ASSERT_EQ(script.events().size(), 1u) << c.text;
            EXPECT_EQ(script.events()[0].pointer, c.pointer) << c.text;
        } else {
            EXPECT_NE(error.find("input line 1"), std::string::npos) << error;
        }
    }
}

} // namespace
