#include "game/core/SoundMgr.h"

#include "game/core/LocalSave.h"

#include "engine/assets/Resources.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SoundAsset.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace game {

namespace {

constexpr std::string_view kNames[kSfxCount] = {
    "chop", "pod",     "crateFull", "coin",   "purchase", "pickup",  "shelf",   "pay",
    "hire", "levelUp", "door",      "noGold", "tap",      "welcome", "collect",
};

// The sounds of one asset folder, rendered once for the run: every session of a process
// (the tests boot many) hears the same ones.
struct RenderedSounds {
    std::string root;
    std::shared_ptr<const engine::audio::SoundBank> bank;
};

RenderedSounds& Rendered() {
    static RenderedSounds r;
    return r;
}

std::shared_ptr<const engine::audio::SoundBank> RenderBank() {
    auto bank = std::make_shared<engine::audio::SoundBank>();
    for (int i = 0; i < kSfxCount; ++i) {
        engine::audio::SoundClip clip;
        clip.name = std::string(kNames[i]);
        // A broken effect has said so by its file, line and column; it stays silent and the
        // game plays on, since nothing in play waits for a sound.
        if (const auto effect = engine::audio::LoadSoundEffect("audio/" + clip.name)) {
            clip.samples = engine::audio::RenderSound(effect->params);
            clip.minGapSamples =
                static_cast<int>(std::lround(effect->minGap * engine::audio::kSampleRate));
        }
        bank->Add(std::move(clip));
    }
    engine::audio::SoundClip music;
    music.name = "music";
    music.bus = engine::audio::Bus::Music;
    music.loop = true;
    if (const auto pattern = engine::audio::LoadMusicPattern(SoundMgr::MusicAsset))
        music.samples = engine::audio::RenderMusic(*pattern);
    bank->Add(std::move(music));
    return bank;
}

// A slider's position is heard on a curve, so its middle sounds about half as loud.
float Loudness(int percent) {
    const float x = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
    return x * x;
}

} // namespace

std::string_view SfxName(Sfx sfx) {
    const auto i = static_cast<size_t>(sfx);
    return i < std::size(kNames) ? kNames[i] : std::string_view("none");
}

void SoundMgr::Awake() {
    WakeUp();
    if (Instance() != this)
        return;
    ids_.fill(-1);
    ApplySettings();
    LoadSounds();
    // Every button answers a tap, whichever window it is on.
    engine::Button::SetClickHook([] { Play(Sfx::UiTap); });
}

void SoundMgr::OnDestroy() {
    if (InstanceOrNull() == this)
        engine::Button::SetClickHook(nullptr);
    SingletonComponent<SoundMgr>::OnDestroy();
}

void SoundMgr::LoadSounds() {
    if (loaded_ || !engine::audio::Audio::Connected())
        return;
    RenderedSounds& r = Rendered();
    const std::string root = engine::Resources::Root().string();
    if (!r.bank || r.root != root) {
        r.bank = RenderBank();
        r.root = root;
    }
    if (engine::audio::Audio::bank() != r.bank.get())
        engine::audio::Audio::UseBank(r.bank);
    for (int i = 0; i < kSfxCount; ++i)
        ids_[static_cast<size_t>(i)] = r.bank->Find(kNames[i]);
    musicId_ = r.bank->Find("music");
    loaded_ = true;
}

void SoundMgr::Update() {
    // The settings window, or anything else, writes the sliders into the store: a frame that
    // wrote anything has them read again.
    const uint64_t changes = LocalSave::Store().changes();
    if (changes != seenChanges_)
        ApplySettings();
}

void SoundMgr::ApplySettings() {
    seenChanges_ = LocalSave::Store().changes();
    soundVolume = LocalSave::GetLevel(SoundKey, 0, 100, DefaultSound);
    musicVolume = LocalSave::GetLevel(MusicKey, 0, 100, DefaultMusic);
    using engine::audio::Audio;
    using engine::audio::Bus;
    if (Audio::volume(Bus::Sound) != Loudness(soundVolume))
        Audio::SetVolume(Bus::Sound, Loudness(soundVolume));
    if (Audio::volume(Bus::Music) != Loudness(musicVolume))
        Audio::SetVolume(Bus::Music, Loudness(musicVolume));
}

void SoundMgr::StartPlay() {
    LoadSounds();
    if (!musicPlaying && musicId_ >= 0)
        engine::audio::Audio::Play(musicId_);
    musicPlaying = true;
    Play(Sfx::Welcome);
}

void SoundMgr::Play(Sfx sfx) {
    if (SoundMgr* s = InstanceOrNull())
        s->Send(sfx, 1.0f, 0.0f);
}

void SoundMgr::PlayAt(Sfx sfx, const glm::vec3& where) {
    SoundMgr* s = InstanceOrNull();
    if (!s)
        return;
    float gain = 1.0f, pan = 0.0f;
    if (s->listener_)
        Place(where, s->listener_(), gain, pan);
    if (gain > 0.0f)
        s->Send(sfx, gain, pan);
}

void SoundMgr::SetListener(std::function<glm::vec3()> listener) {
    if (SoundMgr* s = InstanceOrNull())
        s->listener_ = std::move(listener);
}

void SoundMgr::Place(const glm::vec3& where, const glm::vec3& listener, float& gain, float& pan) {
    const float dx = where.x - listener.x;
    const float dz = where.z - listener.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Loudness falls as one over the distance past Near, reaching nothing at Far.
    constexpr float atFar = Near / Far;
    gain = d <= Near ? 1.0f : d >= Far ? 0.0f : (Near / d - atFar) / (1.0f - atFar);
    pan = std::clamp(dx / PanWidth, -1.0f, 1.0f) * MaxPan;
}

void SoundMgr::Send(Sfx sfx, float gain, float pan) {
    const auto i = static_cast<size_t>(sfx);
    if (i >= played.size())
        return;
    ++played[i];
    if (ids_[i] >= 0)
        engine::audio::Audio::Play(ids_[i], gain, pan);
}

void SoundMgr::Dump(nlohmann::json& out) const {
    out["sound"] = soundVolume;
    out["music"] = musicVolume;
    out["musicPlaying"] = musicPlaying;
    nlohmann::json counts = nlohmann::json::object();
    for (int i = 0; i < kSfxCount; ++i)
        counts[std::string(kNames[i])] = played[static_cast<size_t>(i)];
    out["played"] = std::move(counts);
}

} // namespace game
