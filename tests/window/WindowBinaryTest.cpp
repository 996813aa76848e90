#include "WindowTestSupport.h"

#include "support/TempAssets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::CountPixels;
using testing_support::LoadPng;
using testing_support::Near;
using testing_support::PixelAt;
using testing_support::Rgb;
using testing_support::RunGame;
using testing_support::TempDir;

// A scene of our own beside a link to the game binary (the game reads the assets next to it):
// a sky-blue camera looking at a red box on the left and a blue ball on the right, and a black
// band at the top of the canvas with a white title.
const char* kScene = R"({
  "name": "Main",
  "children": [
    {"name": "Camera", "position": [0, 2, -8], "euler": [10, 0, 0],
     "components": [{"type": "Camera", "fieldOfView": 50, "background": [0.55, 0.78, 0.93, 1]}]},
    {"name": "Sun", "euler": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Box", "position": [-1.5, 1, 0], "scale": [1.5, 1.5, 1.5],
     "components": [{"type": "MeshRenderer", "mesh": "Box", "color": [0.9, 0.1, 0.1, 1]}]},
    {"name": "Ball", "position": [1.5, 1, 0], "scale": [1.5, 1.5, 1.5],
     "components": [{"type": "MeshRenderer", "mesh": "Sphere", "color": [0.1, 0.2, 0.9, 1]}]},
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "Band", "components": [
        {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 240]},
        {"type": "Image", "color": [0, 0, 0, 1]}],
       "children": [{"name": "Title", "components": [{"type": "RectTransform", "stretch": true},
         {"type": "Text", "text": "Bean to Bar", "fontSize": 96, "bold": true, "color": [1, 1, 1, 1]}]}]}
    ]}
  ]
})";

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::UseSoftwareDisplay();
        fs::create_directories(dir_.path() / "assets" / "Scene");
        std::ofstream(dir_.path() / "assets" / "Scene" / "Main.json") << kScene;
        fs::create_directory_symlink(testing_support::GameAssets() / "fonts",
                                     dir_.path() / "assets" / "fonts");
        fs::create_symlink(BEANTOBAR_BINARY, dir_.path() / "beantobar");
    }
    testing_support::ProcessResult Shoot(const std::string& png,
                                         std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--screenshot", png, "--save", dir_ / "prefs.db"};
        args.insert(args.end(), more.begin(), more.end());
        return RunGame(args, {}, dir_ / "beantobar");
    }
    TempDir dir_;
};

TEST_F(Screenshots, HaveTheAskedSizeAndShowTheWorldUnderTheUi) {
    const auto r = Shoot(dir_ / "shot.png", {"--screen", "360x640", "--frames", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto img = LoadPng(dir_ / "shot.png");
    ASSERT_EQ(img.width, 360);
    ASSERT_EQ(img.height, 640);

    const Rgb sky{140, 199, 237};
    EXPECT_TRUE(Near(PixelAt(img, 5, 400), sky)); // nothing there but the camera's background
    // The box stands left of the middle, the ball right of it: the world is not mirrored.
    const auto reddish = [](const Rgb& p) { return p.r > 2 * p.b + 30; };
    const auto bluish = [](const Rgb& p) { return p.b > 2 * p.r + 30; };
    EXPECT_GT(CountPixels(img, 0, 200, 180, 500, reddish), 1000);
    EXPECT_EQ(CountPixels(img, 180, 200, 360, 500, reddish), 0);
    EXPECT_GT(CountPixels(img, 180, 200, 360, 500, bluish), 1000);
    EXPECT_EQ(CountPixels(img, 0, 200, 180, 500, bluish), 0);
    // The lit box has faces of different brightness.
    int darkest = 255, brightest = 0;
    for (int y = 200; y < 500; ++y)
        for (int x = 0; x < 180; ++x)
            if (const Rgb p = PixelAt(img, x, y); reddish(p)) {
                darkest = std::min(darkest, p.r);
                brightest = std::max(brightest, p.r);
            }
    EXPECT_GT(brightest - darkest, 40);

    // The band covers the top 80 pixels; the title's letters are the white in it.
    EXPECT_TRUE(Near(PixelAt(img, 3, 3), {0, 0, 0}, 0));
    const int lettered = CountPixels(img, 0, 0, 360, 80, [](const Rgb& p) { return p.r > 200; });
    EXPECT_GT(lettered, 300);
    EXPECT_EQ(CountPixels(img, 0, 0, 60, 80, [](const Rgb& p) { return p.r > 200; }), 0);
}

TEST_F(Screenshots, TheSameFramesDrawTheSamePicture) {
    ASSERT_EQ(Shoot(dir_ / "a.png", {"--frames", "2"}).exitCode, 0);
    ASSERT_EQ(Shoot(dir_ / "b.png", {"--frames", "2"}).exitCode, 0);
    const auto a = LoadPng(dir_ / "a.png"), b = LoadPng(dir_ / "b.png");
    ASSERT_EQ(a.width, 540); // a phone held upright unless asked otherwise
    ASSERT_EQ(a.height, 960);
    EXPECT_TRUE(a.pixels == b.pixels);
}

TEST_F(Screenshots, AFileThatCannotBeWrittenFailsTheRun) {
    const auto r = Shoot(dir_ / "missing/shot.png", {"--frames", "1"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("shot.png"), std::string::npos);
}

TEST(GameWindow, TheRealGameDrawsAScreenshotAndPlaysForAFewFrames) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    auto r = RunGame({"--screenshot", dir / "game.png", "--frames", "30", "--ads-demo", "--save",
                      dir / "prefs.db"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto img = LoadPng(dir / "game.png");
    EXPECT_EQ(img.width, 540);
    EXPECT_EQ(img.height, 960);

    // Play in a window, with real frame times, ends when its frames are done.
    r = RunGame({"--frames", "5", "--ads-demo", "--save", dir / "prefs.db"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A window run ends as a headless run of the same frames does: the same line in a player's
// words, naming its own store.
TEST(GameWindow, AWindowRunEndsWithTheSummaryOfAHeadlessRun) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const std::string window = dir / "window.db", headless = dir / "headless.db";
    const auto w = RunGame({"--frames", "60", "--dt", "0.016666666666666666", "--save", window});
    ASSERT_EQ(w.exitCode, 0) << w.err;
    const auto h =
        RunGame({"--headless", "--screen", "540x960", "--frames", "60", "--save", headless});
    ASSERT_EQ(h.exitCode, 0) << h.err;
    ASSERT_EQ(h.out.rfind("played 1.0 s (60 frames): ", 0), 0u) << h.out;
    std::string expected = h.out;
    expected.replace(expected.find(headless), headless.size(), window);
    EXPECT_EQ(w.out, expected);
}

// The built-in player plays in the window as it does headless: the same joystick, the same
// milestones, the purchase in the store.
TEST(GameWindow, TheAutopilotPlaysInView) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const auto r = RunGame({"--autopilot", "--screenshot", dir / "pilot.png", "--frames", "240",
                            "--save", dir / "prefs.db"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("bought tree 0"), std::string::npos) << r.out;
    EXPECT_EQ(LoadPng(dir / "pilot.png").width, 540);
}

// A window whose start-up stops on a broken asset closes at once, naming the file, rather than
// showing the loading screen until the player gives up.
TEST(GameWindow, BrokenHudClosesTheWindowNamingTheFile) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    testing_support::CopyGameAssets(dir / "assets");
    fs::create_symlink(BEANTOBAR_BINARY, dir / "beantobar");
    const fs::path hud = dir / "assets" / "ui" / "Win_BattleWindow.json";
    std::ofstream(hud, std::ios::trunc) << "{\"name\": \"BattleWindow\",\n \"layer\": 1e999}";
    // Play without a frame limit: a window that stayed open would be stopped by `timeout` (124).
    const auto r =
        RunGame({"30", dir / "beantobar", "--save", dir / "prefs.db"}, {}, "/usr/bin/timeout");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("start-up stopped at BattleWindow: " + hud.string() + ":2:"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("found 1e999"), std::string::npos) << r.err;
}

TEST(GameWindow, WithoutADisplayOneLineSaysSoAndPointsAtHeadless) {
    const auto r = RunGame({"--save", "/tmp/unused-prefs.db"},
                           {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", std::nullopt}});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists("/tmp/unused-prefs.db"));
}

TEST(GameWindow, ADisplayThatDoesNotAnswerIsNamed) {
    const auto r = RunGame({"--frames", "1", "--save", "/tmp/unused-prefs.db"},
                           {{"SDL_VIDEODRIVER", std::nullopt},
                            {"DISPLAY", ":7357"},
                            {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the display named by DISPLAY=:7357 does not answer"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists("/tmp/unused-prefs.db"));
}

TEST(GameWindow, PlayRefusesToOpenAWindowNobodyCouldSee) {
    const auto r = RunGame({"--frames", "1"}, {{"SDL_VIDEODRIVER", std::nullopt},
                                               {"DISPLAY", std::nullopt},
                                               {"WAYLAND_DISPLAY", std::nullopt}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

} // namespace

// The first frames of a new game: the world under the HUD, whose gold counter reads the balance.
TEST(GameWindow, FirstFramesShowTheWorldAndTheGoldCounter) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    auto shoot = [&](const std::string& name) {
        auto r = RunGame({"--screenshot", dir / name, "--frames", "3", "--save", dir / "prefs.db",
                          "--dump", dir / (name + ".json")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return LoadPng(dir / name);
    };
    const auto fresh = shoot("fresh.png");
    const auto dump = nlohmann::json::parse(testing_support::ReadFile(dir / "fresh.png.json"));
    EXPECT_EQ(dump["managers"]["CurrencyMgr"]["Gold"], 50);

    // The counter's number sits right of its coin, in the top-left corner (540 x 960 window).
    auto white = [](const Rgb& p) { return p.r > 230 && p.g > 230 && p.b > 230; };
    EXPECT_GT(CountPixels(fresh, 95, 32, 168, 74, white), 40) << "the number is drawn";
    // Something of the world, not just the sky, fills the middle of the screen.
    const Rgb sky = PixelAt(fresh, 270, 5);
    auto notSky = [&](const Rgb& p) { return !Near(p, sky, 12); };
    EXPECT_GT(CountPixels(fresh, 0, 400, 540, 960, notSky), 540 * 560 / 2);

    auto set = RunGame({"prefs", "set", "Gold", "int", "7", "--save", dir / "prefs.db"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const auto seven = shoot("seven.png");
    int differ = 0;
    for (int y = 32; y < 74; ++y)
        for (int x = 95; x < 168; ++x)
            differ += !Near(PixelAt(fresh, x, y), PixelAt(seven, x, y), 4);
    EXPECT_GT(differ, 20) << "the counter shows the stored balance, not a fixed picture";
}
