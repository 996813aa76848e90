#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using testing_support::ReadFile;
using testing_support::RunProcess;

namespace {

struct MovementScriptTest : ::testing::Test {
    testing_support::TempDir dir;

    // Runs the binary for `seconds` with the input script and returns its dump.
    nlohmann::json Play(const std::string& script, double seconds) {
        const std::string input = (dir / "input.txt").string(), dump = (dir / "dump.json").string();
        std::ofstream(input) << script;
        auto r = RunProcess(BEANTOBAR_BINARY,
                            {"--headless", "--seconds", std::to_string(seconds), "--save",
                             (dir / "p.db").string(), "--input", input, "--dump", dump});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return nlohmann::json::parse(ReadFile(dump));
    }
};

} // namespace

TEST_F(MovementScriptTest, HundredPixelDragRightHeldOneSecondMovesEightUnitsFacingRight) {
    // Pressed at 0.1 s, dragged at once, released after a second of holding.
    const auto d = Play("0.1 down 540 600\n0.1 drag 640 600\n1.1 up 640 600\n", 1.5);
    const auto& p = d["managers"]["PlayerMgr"];
    EXPECT_NEAR(p["position"][0].get<double>(), 8.0, 0.15);
    EXPECT_NEAR(p["position"][2].get<double>(), -21.0, 1e-3);
    EXPECT_NEAR(p["yaw"].get<double>(), 90.0, 1e-3);
    EXPECT_EQ(p["playerMoveCondition"], "Idle") << "released";
}

TEST_F(MovementScriptTest, TenPixelDragCreepsWhileIdle) {
    const auto d = Play("0 down 540 600\n0 drag 540 610\n", 1.0);
    const auto& p = d["managers"]["PlayerMgr"];
    EXPECT_EQ(p["playerMoveCondition"], "Idle");
    EXPECT_NEAR(p["position"][2].get<double>(), -21.0 + 2.0, 0.05);
}

TEST_F(MovementScriptTest, CameraSettlesAtThePlayerPlusItsOffset) {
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
    EXPECT_NEAR(std::hypot(dir[0].get<double>(), dir[1].get<double>()), 40.0, 1e-3) << "clamped";
}
