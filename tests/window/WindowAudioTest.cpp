/*
 * Runs the game and judges it from outside, by its exit code and the files it leaves in a
 * temporary directory of each test's own.
 */
#include "window/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// The window's sound: the recording of a window run is the headless run's to the byte, and a
// machine without a sound device plays silent and says so once.

using testing_support::ReadFile;
using testing_support::RunGame;
using testing_support::TempDir;

TEST(WindowSound, AWindowRunWritesTheSoundOfTheHeadlessRunOfTheSameFrames) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    // The headless run below gets no step, so the recordings can match only while its default is
    // also a sixtieth of a second.
    const auto w = RunGame({"--autopilot", "--frames", "120", "--dt", "0.016666666666666666",
                            "--save", dir / "window.db", "--audio-out", dir / "window.wav"});
    ASSERT_EQ(w.exitCode, 0) << w.err;
    // A store of its own keeps this run from starting with the progress the window run saved.
    const auto h = RunGame({"--headless", "--screen", "540x960", "--autopilot", "--frames", "120",
                            "--save", dir / "headless.db", "--audio-out", dir / "headless.wav"});
    ASSERT_EQ(h.exitCode, 0) << h.err;
    const std::string window = ReadFile(dir / "window.wav");
    // A 44-byte header, then 800 samples a frame (48000 / 60) at 4 bytes each: 384044 bytes.
    EXPECT_EQ(window.size(), 44u + 120u * 800u * 4u) << "two seconds of 16-bit stereo";
    EXPECT_TRUE(window == ReadFile(dir / "headless.wav"));
}

TEST(WindowSound, TheLogSaysOnceWhereTheSoundGoes) {
    testing_support::UseSoftwareDisplay();
    TempDir dir;
    const auto r = RunGame({"--frames", "5", "--save", dir / "prefs.db", "--log", dir / "log.txt"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream log(ReadFile(dir / "log.txt"));
    int silent = 0, device = 0;
    for (std::string line; std::getline(log, line);) {
        silent += line.find("no sound device") != std::string::npos &&
                  line.find("the game plays silent") != std::string::npos;
        device += line.find("sound through ") != std::string::npos;
    }
    // Either outcome passes, whatever the machine has; silence about it, or a repeated line,
    // fails.
    EXPECT_EQ(silent + device, 1) << ReadFile(dir / "log.txt");
}
