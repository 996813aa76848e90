#pragma once

#include <cstdint>
#include <memory>

namespace engine::audio {
class AudioFeed;
}

namespace app {

// The sound device: SDL's audio callback renders the game's mix straight from its feed, on
// SDL's audio thread, with nothing shared with the game but the feed's command ring.
class SdlAudioOutput {
public:
    // The default device at 48 kHz stereo (SDL converts for a device that wants otherwise);
    // none when there is no sound device, which the log says once, and the game plays silent.
    static std::unique_ptr<SdlAudioOutput> Open();
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // While the game is paused the device plays silence and the mix stands still.
    void SetPaused(bool paused);

private:
    SdlAudioOutput() = default;
    static void Callback(void* self, uint8_t* stream, int bytes);

    uint32_t device_ = 0;
    engine::audio::AudioFeed* feed_ = nullptr;
};

} // namespace app
