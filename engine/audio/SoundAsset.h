#pragma once

#include "engine/audio/Synth.h"

#include <optional>
#include <string>
#include <vector>

namespace engine::audio {

// A sound effect as its asset keeps it: the synth's numbers, and how soon the same effect may
// start again.
struct EffectAsset {
    SoundParams params;
    float minGap = 0.0f; // seconds
};

// A short loop of notes played by a few instruments, each instrument a sound whose pitch the
// note sets and whose hold lasts as long as the note is held.
struct MusicPattern {
    struct Note {
        int step = 0;  // where it starts
        int steps = 1; // how many steps it is held
        float frequency = 0.0f;
    };
    struct Track {
        SoundParams instrument;
        float gain = 1.0f;
        std::vector<Note> notes;
    };
    float tempo = 80.0f; // beats a minute
    int stepsPerBeat = 2;
    int steps = 16;
    float volume = 1.0f;
    std::vector<Track> tracks;

    double StepSeconds() const { return 60.0 / (static_cast<double>(tempo) * stepsPerBeat); }
    // Where step `k` starts, in samples; step `steps` is the loop's length.
    int64_t StepStart(int k) const;
};

// Reads an effect (`audio/chop`) or a pattern (`audio/music`) from the packaged assets,
// strictly: a syntax error, a misspelt key, a number out of range or a note that is no note is
// one asset error naming the file, line and column; none is returned then.
std::optional<EffectAsset> LoadSoundEffect(const std::string& path);
std::optional<MusicPattern> LoadMusicPattern(const std::string& path);
// The same from a file on disk.
std::optional<EffectAsset> ReadSoundEffectFile(const std::string& file);
std::optional<MusicPattern> ReadMusicPatternFile(const std::string& file);

// A note's pitch in Hz from its name: a letter, an optional # or b, an octave 0 to 8 ("A4" is
// 440). None for anything else.
std::optional<float> NoteFrequency(const std::string& name);

// The pattern rendered once as a seamless mono loop: notes ringing past its end come round at
// its start.
std::vector<float> RenderMusic(const MusicPattern& pattern);

} // namespace engine::audio
