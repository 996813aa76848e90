#pragma once

#include "game/core/SingletonComponent.h"

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace game {

// What the game sounds like: every effect it plays, each kept as assets/audio/<name>.json.
enum class Sfx : uint8_t {
    ChopHit,
    PodPop,
    CrateFull,
    CoinTick,
    Purchase,
    ChocolatePickup,
    ShelfStocked,
    CustomerPays,
    Hire,
    LevelUp,
    Door,
    NotEnoughGold,
    UiTap,
    Welcome,
    Collect, // the gold earned while away flies to the wallet
    Count
};
constexpr int kSfxCount = static_cast<int>(Sfx::Count);

// The asset name of an effect ("chop" for assets/audio/chop.json).
std::string_view SfxName(Sfx sfx);

// The game's sound: renders the effects and the music from their assets once, when something
// listens (a sound device, a recording), plays the music from the start of play, and plays each
// effect where it happens, quieter and to one side the further it is from where the camera
// looks. The player's sliders are the store's "settings.sound" and "settings.music" (0 to 100);
// whatever writes them is heard at once.
class SoundMgr : public SingletonComponent<SoundMgr> {
public:
    static constexpr const char* SoundKey = "settings.sound";
    static constexpr const char* MusicKey = "settings.music";
    static constexpr int DefaultSound = 80;
    static constexpr int DefaultMusic = 60;
    static constexpr const char* MusicAsset = "audio/music";
    // A world sound is heard in full within Near of the listener and fades out by Far; one
    // PanWidth to the side is heard from that side as far as the pan goes (MaxPan).
    static constexpr float Near = 6.0f;
    static constexpr float Far = 30.0f;
    static constexpr float PanWidth = 10.0f;
    static constexpr float MaxPan = 0.8f;

    int soundVolume = DefaultSound;
    int musicVolume = DefaultMusic;
    bool musicPlaying = false;
    // Effects played this run, by kind: those too far away to hear are not counted.
    std::array<int, kSfxCount> played{};

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void Dump(nlohmann::json& out) const override;

    // An effect that belongs to no place (the HUD's, a purchase's): heard in the middle.
    static void Play(Sfx sfx);
    // An effect at a place in the world.
    static void PlayAt(Sfx sfx, const glm::vec3& where);
    // Where world sounds are heard from; the camera sets its target here at start-up.
    static void SetListener(std::function<glm::vec3()> listener);

    // Play has begun: the music starts, and the player is welcomed.
    void StartPlay();
    // Reads the sliders from the store again and applies them.
    void ApplySettings();

    // How loud and to which side a world sound at `where` is heard from `listener`: a gain of
    // 0 is not heard at all.
    static void Place(const glm::vec3& where, const glm::vec3& listener, float& gain, float& pan);

private:
    void Send(Sfx sfx, float gain, float pan);
    void LoadSounds();

    std::function<glm::vec3()> listener_;
    std::array<int, kSfxCount> ids_{};
    int musicId_ = -1;
    uint64_t seenChanges_ = 0;
    bool loaded_ = false;
};

} // namespace game
