#include "support/Process.h"

#include "engine/audio/SoundAsset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// A run's sound as --audio-out writes it: heard where the autopilot buys, silent before play,
// each slider taking away what it should, and the same bytes for the same run.

using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;
constexpr int kRate = 48000;
constexpr int kPlayStarts = kRate / 60; // the first frame builds the world

struct Wav {
    std::vector<int16_t> samples; // left, right, left, ...
    size_t frames() const { return samples.size() / 2; }
};

uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
    return v;
}

// The file as a 16-bit stereo 48 kHz WAV; fails the test when it is anything else.
Wav ReadWav(const std::filesystem::path& path) {
    const std::string b = ReadFile(path);
    Wav w;
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44)
        return w;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le(b, 20, 2), 1u) << "PCM";
    EXPECT_EQ(Le(b, 22, 2), 2u) << "stereo";
    EXPECT_EQ(Le(b, 24, 4), static_cast<uint32_t>(kRate));
    EXPECT_EQ(Le(b, 34, 2), 16u);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(Le(b, 40, 4), b.size() - 44) << "the header says how long the sound is";
    EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
    w.samples.resize((b.size() - 44) / 2);
    std::memcpy(w.samples.data(), b.data() + 44, w.samples.size() * 2);
    return w;
}

// Root mean square, 0 to 1, of the frames from `from` to `to` seconds into the run.
double Rms(const Wav& w, double from, double to) {
    const size_t a = static_cast<size_t>(std::max(0.0, from) * kRate);
    const size_t b = std::min(w.frames(), static_cast<size_t>(to * kRate));
    double sum = 0.0;
    for (size_t i = 2 * a; i < 2 * b; ++i)
        sum += static_cast<double>(w.samples[i]) * w.samples[i];
    return b > a ? std::sqrt(sum / static_cast<double>(2 * (b - a))) / 32767.0 : 0.0;
}

// The purchases of a timeline: play times of its milestone rows that buy, hire or upgrade.
std::vector<double> Purchases(const std::filesystem::path& timeline) {
    std::vector<double> times;
    std::istringstream in(ReadFile(timeline));
    for (std::string line; std::getline(in, line);) {
        if (line.find(",milestone,") == std::string::npos)
            continue;
        const std::string event = line.substr(line.rfind(',') + 1);
        for (const char* verb : {"bought", "hired", "upgraded"})
            if (event.rfind(verb, 0) == 0 || event.rfind(std::string("\"") + verb, 0) == 0)
                times.push_back(std::stod(line.substr(0, line.find(','))));
    }
    return times;
}

struct AudioRun : ::testing::Test {
    TempDir dir;
    std::filesystem::path store = dir / "prefs.sqlite3";

    void Store(const std::string& key, int value) {
        const auto r = RunProcess(
            kBinary, {"prefs", "set", key, "int", std::to_string(value), "--save", store.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    // An autopilot run of `seconds` headless; its WAV.
    Wav Play(const std::string& name, int seconds, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {
            "--headless", "--autopilot",  "--seconds",   std::to_string(seconds),
            "--save",     store.string(), "--audio-out", (dir / name).string()};
        args.insert(args.end(), more.begin(), more.end());
        const auto r = RunProcess(kBinary, args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const Wav w = ReadWav(dir / name);
        EXPECT_EQ(w.frames(), static_cast<size_t>(seconds) * kRate);
        return w;
    }
};

} // namespace

TEST_F(AudioRun, AnAutopilotMinuteIsHeardWhereItBuysAndSilentBeforePlay) {
    Store("settings.music", 0); // the effects alone
    const Wav w = Play("minute.wav", 60, {"--timeline", (dir / "minute.csv").string()});
    for (size_t i = 0; i < 2 * kPlayStarts; ++i)
        ASSERT_EQ(w.samples[i], 0)
            << "nothing is heard while the world is built (sample " << i << ")";
    EXPECT_GT(Rms(w, 1.0 / 60.0, 0.5), 0.01) << "the welcome as play begins";

    constexpr double kFloor = 0.01; // -40 dB
    const std::vector<double> purchases = Purchases(dir / "minute.csv");
    EXPECT_GE(purchases.size(), 5u) << ReadFile(dir / "minute.csv");
    for (double t : purchases) {
        const double at = t + 1.0 / 60.0; // play time to time in the file
        EXPECT_GT(Rms(w, at - 0.1, at + 0.6), kFloor) << "the purchase at " << t << " s";
    }
    // The floor tells sound from silence: the minute also has quiet stretches.
    double quietest = 1.0;
    for (double t = 0.5; t + 0.5 < 60.0; t += 0.25)
        quietest = std::min(quietest, Rms(w, t, t + 0.5));
    EXPECT_LT(quietest, kFloor);
}

TEST_F(AudioRun, SoundAtZeroLeavesTheMusicLoopAlone) {
    Store("settings.sound", 0);
    const Wav w = Play("music.wav", 30);
    const auto pattern = engine::audio::ReadMusicPatternFile(
        (std::filesystem::path(BEANTOBAR_ASSET_DIR) / "audio/music.json").string());
    ASSERT_TRUE(pattern);
    const size_t loop = static_cast<size_t>(pattern->StepStart(pattern->steps));
    ASSERT_LT(kPlayStarts + 2 * loop, w.frames()) << "two whole loops to compare";
    EXPECT_GT(Rms(w, 1.0, 29.0), 0.01) << "the music is heard";
    // Any effect would break the repeat: what plays from play's start on is the loop again
    // and again, to the sample.
    size_t differ = 0;
    for (size_t i = 2 * kPlayStarts; i + 2 * loop < w.samples.size(); ++i)
        differ += w.samples[i] != w.samples[i + 2 * loop];
    EXPECT_EQ(differ, 0u);
}

TEST_F(AudioRun, BothSlidersAtZeroWriteASilentFile) {
    Store("settings.sound", 0);
    Store("settings.music", 0);
    const Wav w = Play("silent.wav", 20);
    size_t loud = 0;
    for (int16_t s : w.samples)
        loud += s != 0;
    EXPECT_EQ(loud, 0u);
}

TEST_F(AudioRun, TheSameRunWritesTheSameBytes) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        // A new game each time: a store missing beside its backups would be restored from them.
        for (const char* part : {"", ".backup-1", ".backup-2"})
            std::filesystem::remove(store.string() + part);
        Play("same.wav", 20, {"--seed", "7"});
        const std::string bytes = ReadFile(dir / "same.wav");
        if (run == 0)
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << "two runs of seed 7 differ";
    }
    EXPECT_GT(first.size(), 44u);
}

TEST_F(AudioRun, AFileThatCannotBeWrittenStopsTheRunBeforePlay) {
    const std::string path = (dir / "no/such/folder/out.wav").string();
    const auto r = RunProcess(
        kBinary, {"--headless", "--seconds", "1", "--save", store.string(), "--audio-out", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write the audio file " + path), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(store)) << "the store is left untouched";
}
