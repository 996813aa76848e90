#include "app/window/SdlAudioOutput.h"

#include "engine/audio/Audio.h"
#include "engine/audio/Synth.h"
#include "engine/log/Log.h"

#include <SDL.h>

#include <string>
#include <tuple>
#include <type_traits>

namespace app {

namespace {
// The sound format SDL's device opening takes: what we ask for, and what the device gives.
template <class F> struct FormatArgumentOf;
template <class R, class... A> struct FormatArgumentOf<R (*)(A...)> {
    using type = std::remove_pointer_t<std::tuple_element_t<3, std::tuple<A...>>>;
};
using SoundFormat = FormatArgumentOf<decltype(&SDL_OpenAudioDevice)>::type;

// About 10 ms a callback: short enough that a chop is heard with the blow.
constexpr Uint16 kCallbackFrames = 512;

void SaySilent(const std::string& why) {
    static bool said = false;
    if (!said)
        engine::Log::Info("no sound device (" + why + "): the game plays silent");
    said = true;
}
} // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SaySilent(SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> out(new SdlAudioOutput());
    SoundFormat want{};
    want.freq = engine::audio::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kCallbackFrames;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = out.get();
    SoundFormat have{};
    // The feed exists before the device can call for it.
    out->feed_ = engine::audio::Audio::Connect();
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (out->device_ == 0) {
        SaySilent(SDL_GetError());
        engine::audio::Audio::Disconnect(out->feed_);
        out->feed_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    engine::Log::Info(std::string("sound through ") + (driver ? driver : "an unnamed driver") +
                      " at " + std::to_string(have.freq) + " Hz");
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudioOutput::~SdlAudioOutput() {
    if (device_ != 0)
        SDL_CloseAudioDevice(device_); // waits for a callback under way
    if (feed_)
        engine::audio::Audio::Disconnect(feed_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::SetPaused(bool paused) {
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int bytes) {
    auto* out = static_cast<SdlAudioOutput*>(self);
    const int frames = bytes / static_cast<int>(2 * sizeof(float));
    out->feed_->Render(reinterpret_cast<float*>(stream), frames);
}

} // namespace app
