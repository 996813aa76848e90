#include "WindowTestSupport.h"

#include "app/headless/InputScript.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// A session played in a window is written down as an input script that replays it headless.

namespace {

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempDir;

constexpr double kDt = 1.0 / 60.0;
const std::string kDtText = "0.016666666666666666";

// Two walks on the joystick and a tap on the HUD, as a player's finger would give them.
const char* const kPlayed = "0.1 down 270 300\n"
                            "0.15 drag 230 330\n"
                            "0.85 up 230 330\n"
                            "1.2 down 300 250\n"
                            "1.3 drag 340 250\n"
                            "1.9 drag 340 290\n"
                            "2.6 up 340 290\n"
                            "3.0 down 480 880\n"
                            "3.1 up 480 880\n";

std::vector<app::InputEvent> Events(const std::string& path) {
    app::InputScript script;
    std::string error;
    EXPECT_TRUE(script.Load(path, error)) << error;
    return script.events();
}

// The recording holds the played events in order, each at the first frame that handed it over:
// no later than one frame (`frame` seconds) after the script asked for it.
void ExpectSameEvents(const std::vector<app::InputEvent>& recorded,
                      const std::vector<app::InputEvent>& played, double frame = kDt) {
    for (size_t i = 0; i < std::min(recorded.size(), played.size()); ++i) {
        EXPECT_EQ(recorded[i].kind, played[i].kind) << i;
        EXPECT_EQ(recorded[i].position, played[i].position) << i;
        EXPECT_EQ(recorded[i].pointer, played[i].pointer) << i;
        EXPECT_GE(recorded[i].time, played[i].time - 1e-6) << i;
        EXPECT_LT(recorded[i].time, played[i].time + frame) << i;
    }
}

TEST(RecordReplay, AWindowSessionRecordedReplaysHeadlessToTheSameState) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const std::string played = (dir / "played.txt").string();
    const std::string recorded = (dir / "recorded.txt").string();
    std::ofstream(played) << kPlayed;

    auto r = RunGame({"--frames", "240", "--dt", kDtText, "--input", played, "--record", recorded,
                      "--dump", (dir / "window.json").string(), "--save",
                      (dir / "window.sqlite3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto events = Events(recorded);
    EXPECT_EQ(events.size(), Events(played).size()) << ReadFile(recorded);
    ExpectSameEvents(events, Events(played));
    EXPECT_EQ(ReadFile(recorded).rfind("# ", 0), 0u) << "it says how it was made";

    r = RunGame({"--headless", "--screen", "540x960", "--frames", "240", "--dt", kDtText, "--input",
                 recorded, "--dump", (dir / "replay.json").string(), "--save",
                 (dir / "replay.sqlite3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto window = nlohmann::json::parse(ReadFile(dir / "window.json"));
    const auto replay = nlohmann::json::parse(ReadFile(dir / "replay.json"));
    // The walks moved the character: the replay has something to agree on.
    EXPECT_NE(window["managers"]["PlayerMgr"]["position"],
              nlohmann::json::array({0.0, 0.0, -21.0}));
    EXPECT_EQ(window["managers"]["PlayerMgr"], replay["managers"]["PlayerMgr"]);
    EXPECT_EQ(window["prefs"], replay["prefs"]);
    EXPECT_EQ(window, replay) << "the whole state, object for object";
}

// A window that is killed still leaves every event recorded up to then, as a script that reads.
TEST(RecordReplay, AKilledWindowLeavesAReadableRecording) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const std::string played = (dir / "played.txt").string();
    const std::string recorded = (dir / "recorded.txt").string();
    std::ofstream(played) << "0 down 270 300\n0.05 drag 230 330\n0.1 drag 200 330\n";
    testing_support::RunAndKill(
        BEANTOBAR_BINARY,
        {"--input", played, "--record", recorded, "--save", (dir / "prefs.sqlite3").string()},
        5000);
    const auto events = Events(recorded);
    EXPECT_EQ(events.size(), 3u) << ReadFile(recorded);
    // Real frames, each at most a third of a second long.
    ExpectSameEvents(events, Events(played), 0.34);
}

TEST(RecordReplay, ARecordingThatCannotBeWrittenStopsBeforeTheStoreIsOpened) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const auto save = dir / "prefs.sqlite3";
    const std::string path = (dir / "no" / "such" / "r.txt").string();
    auto r = RunGame({"--frames", "1", "--record", path, "--save", save.string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("recording " + path), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(save));
    // It takes down a person's play: a headless run has none.
    r = RunGame({"--headless", "--record", (dir / "r.txt").string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--record"), std::string::npos) << r.err;
}

} // namespace
