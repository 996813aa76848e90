#pragma once

#include "engine/audio/CommandRing.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundBank.h"

#include <cstdint>
#include <memory>

namespace engine::audio {

// One listener to the game's sound: a sound device's callback, or a recording of the run. It
// owns a mixer of its own and the ring the game's commands reach it through, so the thread
// that renders it (the device's) never shares anything with the game but the ring.
class AudioFeed {
public:
    static constexpr size_t kRingSize = 256;

    explicit AudioFeed(int voiceLimit = Mixer::kDefaultVoiceLimit) : mixer_(voiceLimit) {}

    // Takes what the game asked for since the last call, then mixes `frames` stereo frames
    // (2 x frames floats). No allocation, no lock: safe inside an audio callback.
    void Render(float* stereo, int frames);

    // The game's side: false when the ring is full (the command is lost).
    bool Send(const AudioCommand& command) { return ring_.Push(command); }

    // Read only from the rendering thread, or once it has stopped.
    const Mixer& mixer() const { return mixer_; }

private:
    CommandRing<AudioCommand, kRingSize> ring_;
    Mixer mixer_;
};

// The game's door to its sound: whatever it plays goes to every feed connected, none at all
// when nothing listens (a headless run, a machine without a sound device). Main thread only.
class Audio {
public:
    // A new feed, already holding the bank and the volumes in force. The caller renders it from
    // wherever it likes and disconnects it once it no longer renders it.
    static AudioFeed* Connect(int voiceLimit = Mixer::kDefaultVoiceLimit);
    static void Disconnect(AudioFeed* feed);
    static bool Connected();

    // The sounds the ids of Play refer to from now on. Kept alive while any feed may still read
    // an earlier one.
    static void UseBank(std::shared_ptr<const SoundBank> bank);
    static const SoundBank* bank();

    static void Play(int sound, float gain = 1.0f, float pan = 0.0f);
    static void Stop(int sound);
    static void StopAll();
    static void SetVolume(Bus bus, float volume);
    static float volume(Bus bus);

    // Commands lost to a full ring since the start.
    static int64_t lost();
};

} // namespace engine::audio
