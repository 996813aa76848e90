#include "WindowTestSupport.h"

#include "app/headless/InputScript.h"
#include "support/TimeOfDay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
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

// Plays the walks and the tap in a window stepping a fixed `dt` for `frames`, recording them into
// dir/recorded.txt, the window's final state in dir/window.json.
testing_support::ProcessResult PlayAndRecord(const TempDir& dir, const std::string& dt,
                                             int frames) {
    std::ofstream(dir / "played.txt") << kPlayed;
    return RunGame({"--frames", std::to_string(frames), "--dt", dt, "--input",
                    (dir / "played.txt").string(), "--record", (dir / "recorded.txt").string(),
                    "--dump", (dir / "window.json").string(), "--save",
                    (dir / "window.sqlite3").string()});
}

// The headless replay's state (dir/replay.json) is the window's, object for object.
void ExpectTheWindowsState(const TempDir& dir) {
    const auto window =
        testing_support::WithoutTimeOfDay(nlohmann::json::parse(ReadFile(dir / "window.json")));
    const auto replay =
        testing_support::WithoutTimeOfDay(nlohmann::json::parse(ReadFile(dir / "replay.json")));
    // The walks moved the character: the replay has something to agree on.
    EXPECT_NE(window["managers"]["PlayerMgr"]["position"],
              nlohmann::json::array({0.0, 0.0, -21.0}));
    EXPECT_EQ(window["managers"]["PlayerMgr"], replay["managers"]["PlayerMgr"]);
    EXPECT_EQ(window["prefs"], replay["prefs"]);
    EXPECT_EQ(window, replay) << "the whole state, object for object";
}

std::string FirstLine(const std::string& path) {
    const std::string text = ReadFile(path);
    return text.substr(0, text.find('\n'));
}

TEST(RecordReplay, AWindowSessionRecordedReplaysHeadlessToTheSameState) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const std::string played = (dir / "played.txt").string();
    const std::string recorded = (dir / "recorded.txt").string();
    auto r = PlayAndRecord(dir, kDtText, 240);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto events = Events(recorded);
    EXPECT_EQ(events.size(), Events(played).size()) << ReadFile(recorded);
    ExpectSameEvents(events, Events(played));
    EXPECT_EQ(ReadFile(recorded).rfind("# ", 0), 0u) << "it says how it was made";

    r = RunGame({"--headless", "--screen", "540x960", "--frames", "240", "--dt", kDtText, "--input",
                 recorded, "--dump", (dir / "replay.json").string(), "--save",
                 (dir / "replay.sqlite3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectTheWindowsState(dir);
}

// The recording's first line names the frame time the window ran at: followed as written, it
// replays the session to the same state. A window at real frame times says so.
TEST(RecordReplay, TheFirstLineSaysHowToReplayTheRecording) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const std::string recorded = (dir / "recorded.txt").string();
    // Not the replay's own default of 1/60 s, which a line without the frame time would give.
    auto r = PlayAndRecord(dir, "0.025", 150);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string first = FirstLine(recorded);
    EXPECT_NE(first.find("--dt 0.025"), std::string::npos) << first;
    const std::string with = "replay it exactly with: beantobar ";
    const size_t at = first.find(with);
    ASSERT_NE(at, std::string::npos) << first;
    std::vector<std::string> args;
    std::istringstream words(first.substr(at + with.size()));
    for (std::string word; words >> word;)
        args.push_back(word == "FILE" ? recorded : word);
    args.insert(args.end(), {"--frames", "150", "--dump", (dir / "replay.json").string(), "--save",
                             (dir / "replay.sqlite3").string()});
    r = RunGame(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ExpectTheWindowsState(dir);

    r = RunGame({"--frames", "3", "--record", recorded, "--save", (dir / "real.sqlite3").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    first = FirstLine(recorded);
    EXPECT_NE(first.find("at real frame times"), std::string::npos) << first;
    EXPECT_EQ(first.find("--dt"), std::string::npos) << first;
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
