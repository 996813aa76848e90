#include "engine/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Pitches are kept where a speaker can play them and the filter stays stable.
constexpr double kLowestHz = 10.0;
constexpr double kHighestHz = 20000.0;
constexpr double kFilterHighestHz = 7000.0;
constexpr int64_t kControlSamples = 32;

// One period of a sine, looked up with linear steps between entries: closer than 16-bit
// samples can tell, at a fraction of the cost of a sine a sample.
constexpr int kSineSize = 4096;
const std::array<float, kSineSize + 1>& SineTable() {
    static const auto table = [] {
        std::array<float, kSineSize + 1> t{};
        for (int i = 0; i <= kSineSize; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kSineSize));
        return t;
    }();
    return table;
}

float SineOf(double phase) {
    const double at = phase * kSineSize;
    const auto i = static_cast<size_t>(at);
    const float f = static_cast<float>(at - static_cast<double>(i));
    const auto& t = SineTable();
    return t[i] + (t[i + 1] - t[i]) * f;
}

// The same noise every time: a small xorshift from a fixed seed.
struct Noise {
    uint32_t state = 0x9E3779B9u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Walks one sound sample by sample.
class Voice {
public:
    explicit Voice(const SoundParams& p) : p_(p) {
        duty_ = p.duty;
        noiseValue_ = noise_.Next();
        // Most sounds hold one pitch and one cutoff: worked out once, not every sample.
        pitchMoves_ = p.slide != 0.0f || p.slideAccel != 0.0f || p.jumpAt > 0.0f ||
                      (p.vibratoDepth != 0.0f && p.vibratoRate > 0.0f);
        hz_ = Pitch(0.0);
        if (p.lowPass > 0.0f)
            g_ = FilterStep(0.0);
    }

    float Next(int64_t i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // A moving pitch or cutoff is followed every kControlSamples (under a millisecond),
        // far finer than an ear hears a slide, and a fraction of the work of every sample.
        if (i % kControlSamples == 0) {
            if (pitchMoves_)
                hz_ = Pitch(t);
            if (p_.lowPass > 0.0f && p_.lowPassSweep != 0.0f)
                g_ = FilterStep(t);
        }
        const double hz = hz_;

        const double before = phase_;
        phase_ += hz / kSampleRate;
        if (phase_ >= 1.0)
            phase_ -= std::floor(phase_);
        // Noise takes a new value eight times a period, so its pitch sets how bright it is.
        if (p_.wave == Waveform::Noise && std::floor(phase_ * 8.0) != std::floor(before * 8.0))
            noiseValue_ = noise_.Next();
        if (p_.dutySweep != 0.0f)
            duty_ =
                std::clamp(duty_ + p_.dutySweep / static_cast<float>(kSampleRate), 0.05f, 0.95f);

        float x = Wave();
        x = LowPass(x);
        x = HighPass(x);
        return x;
    }

private:
    double Pitch(double t) const {
        double semitones = 0.0;
        if (p_.vibratoDepth != 0.0f && p_.vibratoRate > 0.0f)
            semitones += p_.vibratoDepth * std::sin(kTwoPi * p_.vibratoRate * t);
        if (p_.jumpAt > 0.0f && t >= p_.jumpAt)
            semitones += p_.jump;
        const double octaves = p_.slide * t + 0.5 * p_.slideAccel * t * t + semitones / 12.0;
        return std::clamp(p_.frequency * std::exp2(octaves), kLowestHz, kHighestHz);
    }

    float FilterStep(double t) const {
        const double hz =
            std::clamp(p_.lowPass * std::exp2(p_.lowPassSweep * t), kLowestHz, kFilterHighestHz);
        return static_cast<float>(2.0 * std::sin(kTwoPi * 0.5 * hz / kSampleRate));
    }

    float Wave() const {
        const float ph = static_cast<float>(phase_);
        switch (p_.wave) {
        case Waveform::Square:
            return ph < duty_ ? 1.0f : -1.0f;
        case Waveform::Saw:
            return 2.0f * ph - 1.0f;
        case Waveform::Sine:
            return SineOf(phase_);
        case Waveform::Triangle:
            return ph < 0.5f ? 4.0f * ph - 1.0f : 3.0f - 4.0f * ph;
        case Waveform::Noise:
            return noiseValue_;
        }
        return 0.0f;
    }

    // A state-variable low-pass: the resonance lifts the cutoff's own frequency.
    float LowPass(float x) {
        if (p_.lowPass <= 0.0f)
            return x;
        const float g = g_;
        const float damping = 2.0f * (1.0f - 0.95f * std::clamp(p_.resonance, 0.0f, 1.0f));
        low_ += g * band_;
        const float high = x - low_ - damping * band_;
        band_ += g * high;
        return low_;
    }

    float HighPass(float x) {
        if (p_.highPass <= 0.0f)
            return x;
        const float rc = static_cast<float>(1.0 / (kTwoPi * p_.highPass));
        const float a = rc / (rc + 1.0f / static_cast<float>(kSampleRate));
        high_ = a * (high_ + x - previous_);
        previous_ = x;
        return high_;
    }

    const SoundParams& p_;
    bool pitchMoves_ = false;
    double hz_ = 0.0;
    float g_ = 0.0f;
    double phase_ = 0.0;
    float duty_ = 0.5f;
    Noise noise_;
    float noiseValue_ = 0.0f;
    float low_ = 0.0f, band_ = 0.0f;
    float high_ = 0.0f, previous_ = 0.0f;
};

int64_t LengthOf(const SoundParams& p) {
    return std::max<int64_t>(1, std::llround(static_cast<double>(p.Seconds()) * kSampleRate));
}

} // namespace

float EnvelopeAt(const SoundParams& p, float t) {
    if (t < 0.0f)
        return 0.0f;
    if (t < p.attack)
        return t / p.attack;
    t -= p.attack;
    if (t < p.sustain)
        return 1.0f + p.punch * (1.0f - t / p.sustain);
    t -= p.sustain;
    if (t < p.decay)
        return 1.0f - t / p.decay;
    return 0.0f;
}

void RenderSoundInto(const SoundParams& p, float gain, std::vector<float>& out, int64_t offset) {
    if (out.empty())
        return;
    const int64_t n = LengthOf(p);
    const auto size = static_cast<int64_t>(out.size());
    Voice voice(p);
    int64_t at = offset % size;
    for (int64_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(static_cast<double>(i) / kSampleRate);
        const float s = std::clamp(voice.Next(i) * EnvelopeAt(p, t) * p.volume, -1.0f, 1.0f);
        out[static_cast<size_t>(at)] += gain * s;
        if (++at == size)
            at = 0;
    }
}

std::vector<float> RenderSound(const SoundParams& p) {
    std::vector<float> out(static_cast<size_t>(LengthOf(p)), 0.0f);
    RenderSoundInto(p, 1.0f, out, 0);
    return out;
}

} // namespace engine::audio
