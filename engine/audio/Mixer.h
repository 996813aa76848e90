#pragma once

#include "engine/audio/SoundBank.h"

#include <array>
#include <cstdint>

namespace engine::audio {

// What the game asks of a mixer, carried through the command ring.
struct AudioCommand {
    enum class Kind : uint8_t { Play, Stop, StopAll, SetVolume, UseBank };
    Kind kind = Kind::Play;
    Bus bus = Bus::Master;           // SetVolume
    int32_t sound = -1;              // Play, Stop: the clip's id in the bank
    float gain = 1.0f;               // Play: how loud, 0 to 1; SetVolume: the bus's volume
    float pan = 0.0f;                // Play: -1 left, 0 centre, 1 right
    const SoundBank* bank = nullptr; // UseBank
};

// Mixes voices of the bank's clips into interleaved stereo. Everything it holds is fixed in
// size, so rendering never allocates and never waits: it runs inside the audio callback.
// Commands take effect at the start of the next Render, so a run stepped with a fixed frame
// time mixes the same samples every time.
class Mixer {
public:
    static constexpr int kMaxVoices = 32;
    static constexpr int kDefaultVoiceLimit = 16;
    static constexpr int kMaxSounds = 128;
    // A bus volume changed while something plays on it glides there over this many samples
    // (10 ms), so a slider makes no click.
    static constexpr int kRampSamples = 480;

    explicit Mixer(int voiceLimit = kDefaultVoiceLimit);

    void Apply(const AudioCommand& command);
    // Writes `frames` stereo frames (2 x frames floats, left first).
    void Render(float* stereo, int frames);

    // Voices sounding now.
    int playing() const;
    // Samples (per channel) rendered so far.
    int64_t clock() const { return clock_; }
    // Starts that the voice limit turned away, or voices it cut short for a louder start.
    int64_t dropped() const { return dropped_; }
    // Starts dropped because the same clip had started too shortly before.
    int64_t rateLimited() const { return rateLimited_; }
    float volume(Bus bus) const { return target_[static_cast<int>(bus)]; }

private:
    struct Voice {
        bool active = false;
        int32_t sound = -1;
        const float* data = nullptr;
        int64_t length = 0;
        int64_t pos = 0;
        float gain = 0.0f;
        float left = 0.0f, right = 0.0f;
        Bus bus = Bus::Sound;
        bool loop = false;
        uint64_t order = 0; // when it started, for telling the oldest
    };

    void Start(const AudioCommand& command);
    void SetVolume(Bus bus, float volume);
    bool BusBusy(Bus bus) const;
    void MixVoices(int frames);

    static constexpr int kBlock = 256;

    std::array<Voice, kMaxVoices> voices_{};
    int limit_;
    const SoundBank* bank_ = nullptr;
    std::array<int64_t, kMaxSounds> lastStart_{};
    // Per bus: the volume heard now, the one it glides to, the glide's step and samples left.
    std::array<float, kBusCount> current_{};
    std::array<float, kBusCount> target_{};
    std::array<float, kBusCount> step_{};
    std::array<int, kBusCount> rampLeft_{};
    // One block of each voice bus, before its volume, stereo interleaved.
    std::array<float, 2 * kBlock> soundBus_{};
    std::array<float, 2 * kBlock> musicBus_{};
    int64_t clock_ = 0;
    uint64_t started_ = 0;
    int64_t dropped_ = 0;
    int64_t rateLimited_ = 0;
};

} // namespace engine::audio
