/*
 * Plays timed pointer scripts through the real game binary and checks where the player and camera
 * end up. Each test hands its script to the fixture, which runs a headless process and returns the
 * JSON state that process dumps on exit. Only the end state is visible, so script times and run
 * length together decide what a test can see.
 */
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using testing_support::ReadFile;
using testing_support::RunProcess;

namespace {

struct MovementScriptTest : ::testing::Test {
    testing_support::TempDir dir;

    // Runs the binary for `seconds` with the input script and returns its dump.
    nlohmann::json Play(const std::string& script, double seconds) {
        const std::string input = (dir / "input.txt").string(), dump = (dir / "dump.json").string();
        // The stream is a temporary, so the script is flushed and closed before the process
        // starts.
        std::ofstream(input) << script;
        auto r = RunProcess(BEANTOBAR_BINARY,
                            {"--headless", "--seconds", std::to_string(seconds), "--save",
                             (dir / "p.db").string(), "--input", input, "--dump", dump});
        // An ASSERT macro can't be used in a function that returns a value, so a failed run still
        // goes on to the parse, which throws on text that is not JSON.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::json::parse(ReadFile(dump));
    }
};

} // namespace

TEST_F(MovementScriptTest, HundredPixelDragRightHeldOneSecondMovesEightUnitsFacingRight) {
    // Pressed at 0.1 s, dragged at once, released after a second of holding.
    const auto d = Play("0.1 down 540 600\n0.1 drag 640 600\n1.1 up 640 600\n", 1.5);
    const auto& p = d["managers"]["PlayerMgr"];
    // Held from 0.1 s to 1.1 s at 8 units a second; the tolerance is about 0.02 s of walking.
    EXPECT_NEAR(p["position"][0].get<double>(), 8.0, 0.15);
    EXPECT_NEAR(p["position"][2].get<double>(), -21.0, 1e-3);
    EXPECT_NEAR(p["yaw"].get<double>(), 90.0, 1e-3);
    EXPECT_EQ(p["playerMoveCondition"], "Idle") << "released";
}

TEST_F(MovementScriptTest, TenPixelDragCreepsWhileIdle) {
    // There is no "up", so the short drag is still held when the run ends: Idle does not mean
    // standing still.
    const auto d = Play("0 down 540 600\n0 drag 540 610\n", 1.0);
    const auto& p = d["managers"]["PlayerMgr"];
    EXPECT_EQ(p["playerMoveCondition"], "Idle");
    EXPECT_NEAR(p["position"][2].get<double>(), -21.0 + 2.0, 0.05);
}

TEST_F(MovementScriptTest, CameraSettlesAtThePlayerPlusItsOffset) {
    // The release at 1.1 s leaves 1.9 s for the camera to catch up.
    const auto d = Play("0.1 down 540 600\n0.1 drag 640 600\n1.1 up 640 600\n", 3.0);
    const auto& player = d["managers"]["PlayerMgr"]["position"];
    const auto& cam = d["managers"]["CameraMgr"]["position"];
    EXPECT_NEAR(cam[0].get<double>() - player[0].get<double>(), 0.0, 0.01);
    EXPECT_NEAR(cam[1].get<double>() - player[1].get<double>(), 11.0, 0.01);
    EXPECT_NEAR(cam[2].get<double>() - player[2].get<double>(), -9.0, 0.01);
}

TEST_F(MovementScriptTest, StrayAndHugeEventsDoNotCrash) {
    const auto d =
        Play("0 up 10 10\n0 drag 99999 -99999\n0.1 down -50 -50\n0.2 drag 1e6 1e6\n0.3 up 1e6 1e6\n"
             "0.4 down 540 600\n0.5 drag 540 -1e7\n",
             1.0);
    EXPECT_EQ(d["gameState"], "Battle");
    const auto& dir = d["managers"]["PlayerMgr"]["nowDirection"];
    // The last drag is never released, so its direction is still in the dump, cut down from ten
    // million pixels.
    EXPECT_NEAR(std::hypot(dir[0].get<double>(), dir[1].get<double>()), 40.0, 1e-3) << "clamped";
}

TEST_F(MovementScriptTest, ThePlayerPushingIntoAWallOrTheEdgeOfTheGroundStopsAtIt) {
    // The player starts at (0, 0, -21) facing the market; a full drag walks 8 units a second.
    struct Case {
        const char* name;
        const char* script;
        double x, z; // where the player stands at the end
    };
    // In the first case 0.75 s to the right gives x = 6; the second drag then points straight
    // along z, and the 10 units to the wall take 1.25 s of the 3.15 s left.
    const Case cases[] = {
        {"the market's back wall, right of the back door",
         "0.1 down 540 600\n0.1 drag 640 600\n0.85 drag 540 700\n4 up 540 700\n", 6.0, -11.0},
        {"through the back door, then the far side of the street",
         "0.1 down 540 600\n0.1 drag 540 700\n8 up 540 700\n", 0.0, 11.5},
        {"the fence on the left", "0.1 down 540 600\n0.1 drag 440 600\n5 up 440 600\n", -23.57,
         -21.0},
        {"the fence on the right", "0.1 down 540 600\n0.1 drag 640 600\n8 up 640 600\n", 39.57,
         -21.0},
        {"the fence at the back", "0.1 down 540 600\n0.1 drag 540 500\n5 up 540 500\n", 0.0,
         -49.57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's directory, so without this a case would start from the
        // store the previous one left.
        std::filesystem::remove(dir / "p.db");
        // Longer than the latest release, at 8 s.
        const auto d = Play(c.script, 9.0);
        const auto& p = d["managers"]["PlayerMgr"]["position"];
        EXPECT_NEAR(p[0].get<double>(), c.x, 0.1);
        EXPECT_NEAR(p[2].get<double>(), c.z, 0.1);
    }
}
