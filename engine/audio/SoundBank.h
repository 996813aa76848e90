#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::audio {

// Where a voice is heard: every voice plays on the sound or the music bus, and both go through
// the master bus. Each has its own volume.
enum class Bus : uint8_t { Master, Sound, Music };
constexpr int kBusCount = 3;

// One rendered sound, ready to be started any number of times.
struct SoundClip {
    std::string name;
    std::vector<float> samples; // mono, at kSampleRate
    Bus bus = Bus::Sound;
    // A start this soon after the last start of the same clip is dropped, so a sound asked for
    // many times a second (coins landing) is heard as a tick, not a rattle.
    int minGapSamples = 0;
    // Starts over at its end until stopped (the music).
    bool loop = false;
};

// The sounds of a run, rendered once at start-up. Read-only once handed to the mixers, which
// read it from the audio thread without a lock.
class SoundBank {
public:
    // Its id: the place in the bank, from 0.
    int Add(SoundClip clip);
    const SoundClip* Get(int id) const {
        return id >= 0 && static_cast<size_t>(id) < clips_.size() ? &clips_[static_cast<size_t>(id)]
                                                                  : nullptr;
    }
    // The id of the clip of that name, or -1.
    int Find(std::string_view name) const;
    int size() const { return static_cast<int>(clips_.size()); }

private:
    std::vector<SoundClip> clips_;
};

} // namespace engine::audio
