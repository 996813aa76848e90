#include "engine/audio/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The sound effects are made from numbers: the envelope shapes their loudness over time and
// the pitch settings the rate the wave repeats at, read here off the rendered samples.

using namespace engine::audio;

namespace {

int At(double seconds) {
    return static_cast<int>(std::lround(seconds * kSampleRate));
}

// The loudest sample of the few milliseconds around `seconds`.
float PeakAround(const std::vector<float>& s, double seconds) {
    const int from = std::max(0, At(seconds - 0.002)),
              to = std::min<int>(s.size(), At(seconds + 0.002));
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max(peak, std::abs(s[static_cast<size_t>(i)]));
    return peak;
}

// The pitch between two moments, from the rises through zero.
double PitchBetween(const std::vector<float>& s, double from, double to) {
    int rises = 0, first = -1, last = -1;
    for (int i = std::max(1, At(from)); i < std::min<int>(s.size(), At(to)); ++i)
        if (s[static_cast<size_t>(i) - 1] < 0.0f && s[static_cast<size_t>(i)] >= 0.0f) {
            if (first < 0)
                first = i;
            last = i;
            ++rises;
        }
    if (rises < 2)
        return 0.0;
    return (rises - 1) * static_cast<double>(kSampleRate) / (last - first);
}

} // namespace

TEST(Synth, EnvelopeRisesHoldsWithItsPunchAndFallsToSilence) {
    SoundParams p;
    p.wave = Waveform::Square; // full swing every sample, so the peak is the envelope
    p.frequency = 1000.0f;
    p.attack = 0.1f;
    p.sustain = 0.2f;
    p.decay = 0.1f;
    p.punch = 0.5f;
    p.volume = 0.5f;
    const std::vector<float> s = RenderSound(p);
    EXPECT_EQ(s.size(), static_cast<size_t>(At(0.4))) << "attack + sustain + decay";

    struct Case {
        double t;
        float level; // of the envelope, times the volume
    };
    const Case cases[] = {
        {0.002, 0.02f}, // just started
        {0.05, 0.5f},   // half way up
        {0.1, 1.5f},    // the hold starts with the punch on top
        {0.2, 1.25f},   // which eases off through the hold
        {0.298, 1.0f},  // to full at its end
        {0.35, 0.5f},   // half way down
        {0.398, 0.02f}, // all but silent at the end
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PeakAround(s, c.t), c.level * p.volume, 0.03f) << "at " << c.t << " s";
    EXPECT_NEAR(s.back(), 0.0f, 0.01f);
}

TEST(Synth, EveryWaveRepeatsAtItsFrequency) {
    struct Case {
        Waveform wave;
        float hz;
    };
    const Case cases[] = {
        {Waveform::Sine, 110.0f},      {Waveform::Sine, 440.0f},     {Waveform::Square, 440.0f},
        {Waveform::Square, 1760.0f},   {Waveform::Triangle, 262.0f}, {Waveform::Saw, 330.0f},
        {Waveform::Triangle, 3000.0f},
    };
    for (const Case& c : cases) {
        SoundParams p;
        p.wave = c.wave;
        p.frequency = c.hz;
        p.sustain = 0.5f;
        p.decay = 0.0f;
        const double heard = PitchBetween(RenderSound(p), 0.0, 0.5);
        EXPECT_NEAR(heard, c.hz, c.hz * 0.01) << "wave " << static_cast<int>(c.wave);
    }
}

TEST(Synth, PitchSlidesJumpsAndWobblesAsAsked) {
    struct Case {
        const char* what;
        SoundParams p;
        double from, to; // where the pitch is read
        double hz;
    };
    auto base = [] {
        SoundParams p;
        p.wave = Waveform::Sine;
        p.frequency = 440.0f;
        p.sustain = 1.2f;
        p.decay = 0.0f;
        return p;
    };
    std::vector<Case> cases;
    {
        SoundParams p = base();
        p.slide = 1.0f; // an octave a second
        cases.push_back({"a second into a slide up", p, 0.98, 1.02, 880.0});
        p.slide = -1.0f;
        cases.push_back({"a second into a slide down", p, 0.97, 1.03, 220.0});
    }
    {
        SoundParams p = base();
        p.slideAccel = 2.0f; // 0.5 x 2 x 1^2 = an octave by the first second
        cases.push_back({"a slide that speeds up", p, 0.98, 1.02, 880.0});
    }
    {
        SoundParams p = base();
        p.jump = 12.0f;
        p.jumpAt = 0.3f;
        cases.push_back({"before the jump", p, 0.0, 0.29, 440.0});
        cases.push_back({"after an octave's jump", p, 0.31, 1.0, 880.0});
        p.jump = -7.0f;
        cases.push_back({"after a fifth down", p, 0.31, 1.0, 440.0 * std::exp2(-7.0 / 12.0)});
    }
    {
        SoundParams p = base();
        p.vibratoDepth = 2.0f;
        p.vibratoRate = 1.0f; // a full wobble a second: up first
        cases.push_back({"at the top of the wobble", p, 0.24, 0.26, 440.0 * std::exp2(2.0 / 12.0)});
        cases.push_back(
            {"at the bottom of the wobble", p, 0.74, 0.76, 440.0 * std::exp2(-2.0 / 12.0)});
        cases.push_back({"over whole wobbles", p, 0.0, 1.0, 440.0});
    }
    for (const Case& c : cases)
        EXPECT_NEAR(PitchBetween(RenderSound(c.p), c.from, c.to), c.hz, c.hz * 0.015) << c.what;
}

TEST(Synth, LowPassTakesTheEdgeOffABrightWave) {
    SoundParams p;
    p.wave = Waveform::Square;
    p.frequency = 2000.0f;
    p.sustain = 0.3f;
    p.decay = 0.0f;
    auto energy = [](const std::vector<float>& s) {
        double sum = 0.0;
        for (float x : s)
            sum += static_cast<double>(x) * x;
        return std::sqrt(sum / static_cast<double>(s.size()));
    };
    const double open = energy(RenderSound(p));
    p.lowPass = 300.0f;
    const double filtered = energy(RenderSound(p));
    EXPECT_LT(filtered, open * 0.4) << "2 kHz through a 300 Hz low-pass";
    EXPECT_GT(filtered, 0.0);
}
