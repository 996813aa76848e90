#pragma once

#include <cstdint>
#include <vector>

namespace engine::audio {

// Every sound is mixed and written at this rate.
constexpr int kSampleRate = 48000;

enum class Waveform : uint8_t { Square, Saw, Sine, Triangle, Noise };

// A sound effect as a handful of numbers, in the units a sound designer thinks in: a waveform
// shaped by an envelope, a pitch that slides, wobbles and may jump, and a filter. Rendering the
// same numbers always gives the same samples, noise included.
struct SoundParams {
    Waveform wave = Waveform::Square;
    // Envelope, in seconds: rise from silence, hold, fall back to silence. During the hold the
    // level starts `punch` above full and eases back to full, which gives a hit its snap.
    float attack = 0.0f;
    float sustain = 0.1f;
    float decay = 0.1f;
    float punch = 0.0f;
    // Pitch: the start in Hz, then a slide in octaves a second that may itself speed up
    // (octaves a second, each second), a vibrato of `vibratoDepth` semitones at `vibratoRate`
    // Hz, and a jump of `jump` semitones `jumpAt` seconds in (a two-note chime); 0 jumps never.
    float frequency = 440.0f;
    float slide = 0.0f;
    float slideAccel = 0.0f;
    float vibratoDepth = 0.0f;
    float vibratoRate = 0.0f;
    float jump = 0.0f;
    float jumpAt = 0.0f;
    // The square wave's share of a period spent high, and how fast that share moves a second.
    float duty = 0.5f;
    float dutySweep = 0.0f;
    // A resonant low-pass at `lowPass` Hz (0: open) sweeping by `lowPassSweep` octaves a second,
    // and a gentle high-pass at `highPass` Hz (0: open).
    float lowPass = 0.0f;
    float lowPassSweep = 0.0f;
    float resonance = 0.0f;
    float highPass = 0.0f;
    // The loudest the sound gets, 0 to 1.
    float volume = 0.5f;

    // How long the sound lasts: attack + sustain + decay.
    float Seconds() const { return attack + sustain + decay; }
};

// The envelope's level `t` seconds in: 0 at the start and the end, 1 (plus the punch) after the
// attack.
float EnvelopeAt(const SoundParams& p, float t);

// Renders the sound once, as mono samples at kSampleRate, its whole length.
std::vector<float> RenderSound(const SoundParams& p);
// The same, added into `out` from `offset` on with `gain`; samples past the end wrap round to
// the start (a note of a loop that rings past the loop's end).
void RenderSoundInto(const SoundParams& p, float gain, std::vector<float>& out, int64_t offset);

} // namespace engine::audio
