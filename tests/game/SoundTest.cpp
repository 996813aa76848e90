/*
 * Runs the real game in fixed steps with chosen slider values in its store, then reads the
 * SoundMgr singleton for the volumes, the music flag and the count of plays of an effect. The
 * counts add up over a session, so a number expected late in a test includes the earlier plays.
 * Two tests start no session: one calls the static placement function directly, the other loads
 * the packaged sounds, renders them to samples and measures their loudness.
 */
#include "support/Session.h"

#include "game/core/LocalSave.h"
#include "game/core/SoundMgr.h"
#include "game/currency/CurrencyMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/world/PlayerMgr.h"

#include "engine/audio/Audio.h"
#include "engine/audio/SoundAsset.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The game's sound: the sliders it reads from the store, where in the world a sound is heard
// from, the effects its actions play and the packaged sounds themselves.

using engine::audio::Audio;
using engine::audio::Bus;
using game::Sfx;
using game::SoundMgr;
using testing_support::kFrame;

namespace {

// The real game with `stored` written before its first frame.
std::unique_ptr<app::GameSession>
Boot(const std::vector<std::pair<std::string, int>>& stored = {}) {
    auto session = testing_support::StartSession();
    for (const auto& [key, value] : stored)
        session->store().SetInt(key, value);
    // The first frame has to come after the writes, so that the game starts from these values. A
    // value written after it would test a change during play, which is a separate case below.
    session->Step(kFrame);
    return session;
}

// The enum value is the index, so the counts follow the order of Sfx. A count covers the time
// since the session began, not since the last call.
int Played(Sfx sfx) {
    return SoundMgr::Instance()->played[static_cast<size_t>(sfx)];
}

// Each comparison adds 0 or 1, so a line that names the key twice still counts once. Both the
// level and the key must match.
int WarningsNaming(const engine::LogCapture& log, const std::string& key) {
    int n = 0;
    for (const auto& line : log.Lines())
        n += line.level == engine::Log::Level::Warning && line.text.find(key) != std::string::npos;
    return n;
}

} // namespace

TEST(SoundSettings, SlidersAreReadFromTheStoreAtTheNearestEndOfTheirRange) {
    struct Case {
        std::optional<int> sound, music; // stored; none: not stored
        int heardSound, heardMusic;
        int warnings;
    };
    // The first row leaves both keys out and so expects the defaults, 80 and 60. In the fourth row
    // 150 is heard as 100 and -3 as 0, with one warning for each key, which makes 2.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 80, 60, 0},
        {55, 20, 55, 20, 0},
        {0, 100, 0, 100, 0},
        {150, -3, 100, 0, 2},
        {-1, 101, 0, 100, 2},
    };
    for (const Case& c : cases) {
        // The capture exists before the session does, so that warnings given while the game starts
        // are counted too.
        engine::LogCapture log;
        std::vector<std::pair<std::string, int>> stored;
        if (c.sound)
            stored.emplace_back(SoundMgr::SoundKey, *c.sound);
        if (c.music)
            stored.emplace_back(SoundMgr::MusicKey, *c.music);
        auto session = Boot(stored);
        // A few seconds of play write the store many times over: each write has the sliders
        // read again, and a damaged one is still warned about once.
        game::CurrencyMgr::Instance().SetGold(60);
        testing_support::RunFor(*session, 1.0f);
        SoundMgr* sound = SoundMgr::Instance();
        EXPECT_EQ(sound->soundVolume, c.heardSound);
        EXPECT_EQ(sound->musicVolume, c.heardMusic);
        // Heard on a curve: half way is a quarter of full strength.
        EXPECT_FLOAT_EQ(Audio::volume(Bus::Sound), c.heardSound * c.heardSound / 10000.0f);
        EXPECT_FLOAT_EQ(Audio::volume(Bus::Music), c.heardMusic * c.heardMusic / 10000.0f);
        EXPECT_EQ(WarningsNaming(log, SoundMgr::SoundKey) + WarningsNaming(log, SoundMgr::MusicKey),
                  c.warnings);
        // -99 is the answer for a missing key, so the first row also shows that the default was
        // not written into the store. In the fourth row the store must still say 150 although 100
        // is heard.
        EXPECT_EQ(session->store().GetInt(SoundMgr::SoundKey, -99), c.sound.value_or(-99))
            << "what is stored is left as it is";
    }
}

TEST(SoundSettings, ASliderWrittenDuringPlayIsHeardFromTheNextFrame) {
    auto session = Boot();
    // The value goes through LocalSave while the session runs, and one step is enough for it to be
    // heard. On the curve 30 becomes 30 * 30 / 10000 = 0.09.
    game::LocalSave::SetInt(SoundMgr::SoundKey, 30);
    game::LocalSave::SetInt(SoundMgr::MusicKey, 0);
    session->Step(kFrame);
    EXPECT_EQ(SoundMgr::Instance()->soundVolume, 30);
    EXPECT_FLOAT_EQ(Audio::volume(Bus::Sound), 0.09f);
    EXPECT_FLOAT_EQ(Audio::volume(Bus::Music), 0.0f);
}

TEST(WorldSound, IsQuieterFartherAwayAndHeardFromItsSide) {
    struct Case {
        glm::vec3 at; // from a listener at the origin
        float gain, pan;
    };
    // Near is 6 and Far is 30 in the sum shown below. At a distance of 20 it gives (6/20 - 6/30) /
    // (1 - 6/30) = 0.1 / 0.8 = 0.125. Within Near the gain stays at 1, and from Far outwards it is
    // 0, while the side is still worked out.
    const Case cases[] = {
        {{0, 0, 0}, 1.0f, 0.0f},
        {{0, 5, -SoundMgr::Near}, 1.0f, 0.0f}, // height does not count
        {{10, 0, 0}, 0.5f, SoundMgr::MaxPan},  // (6/10 - 6/30) / (1 - 6/30)
        {{-5, 0, 0}, 1.0f, -0.4f},
        {{0, 0, 20}, 0.125f, 0.0f},
        {{0, 0, SoundMgr::Far}, 0.0f, 0.0f},
        {{-40, 0, 0}, 0.0f, -SoundMgr::MaxPan},
    };
    for (const Case& c : cases) {
        // Both start at values no row expects, so a result that Place leaves unwritten fails the
        // comparison.
        float gain = -1, pan = -9;
        // The same shift is added to the sound and to the listener, so the result must depend on
        // the difference between them and not on where the world's origin lies.
        SoundMgr::Place(c.at + glm::vec3(3, 0, -7), {3, 0, -7}, gain, pan);
        EXPECT_NEAR(gain, c.gain, 1e-5) << c.at.x << " " << c.at.z;
        EXPECT_NEAR(pan, c.pan, 1e-5) << c.at.x << " " << c.at.z;
    }
}

TEST(SoundWiring, PlayStartsWithTheMusicAndTheGardenIsHeard) {
    auto session = Boot();
    testing_support::RunFor(*session, kFrame);
    EXPECT_TRUE(SoundMgr::Instance()->musicPlaying);
    EXPECT_EQ(Played(Sfx::Welcome), 1);

    // Standing on tree 0's pad: coins land on the tree, and the tree is bought.
    engine::GameObject* player = game::PlayerMgr::Instance().Player;
    game::cocoaControl* tree = game::GardenMgr::Instance().cocoaControls.at(0);
    player->transform().SetPosition({-4.5f, 0.0f, -14.75f});
    player->transform().SetLocalEulerAngles({0, -90, 0});
    ASSERT_TRUE(testing_support::RunUntil(
        *session, [&] { return tree->isUnlock; }, 2.0f));
    EXPECT_EQ(Played(Sfx::Purchase), 1);
    testing_support::RunFor(*session, 1.5f);
    EXPECT_GE(Played(Sfx::CoinTick), 1);

    // Chopping until the crate is full: a chop a blow, a pop a pod, the full crate once.
    ASSERT_TRUE(testing_support::RunUntil(
        *session, [&] { return tree->nowBoxNum == 10; }, 40.0f));
    // Ten pods at no more than three a blow need at least four blows, since three blows bring
    // nine. The upper limit of ten is one blow for each pod.
    EXPECT_EQ(Played(Sfx::PodPop), 10);
    EXPECT_GE(Played(Sfx::ChopHit), 4) << "at most three pods a blow";
    EXPECT_LE(Played(Sfx::ChopHit), 10);
    EXPECT_EQ(Played(Sfx::CrateFull), 1);
    testing_support::RunFor(*session, 1.0f);
    EXPECT_EQ(Played(Sfx::CrateFull), 1) << "a full crate is told once";
}

TEST(SoundWiring, TheHiringPanelTapsRefusesAndHires) {
    auto session = Boot();
    game::BattleWindow* hud = game::BattleWindow::Instance();
    ASSERT_NE(hud, nullptr);
    // The slots are set up again after the number changes, so that the first farmer slot has its
    // button before it is looked up.
    hud->LockFarmerNum = 1;
    hud->ReSetEmployUI();
    engine::Button* hire = hud->SlotViews(game::BattleWindow::FarmerPage)[0].employ;
    ASSERT_NE(hire, nullptr);

    game::CurrencyMgr::Instance().SetGold(0);
    hire->Click();
    EXPECT_EQ(Played(Sfx::UiTap), 1);
    EXPECT_EQ(Played(Sfx::NotEnoughGold), 1);
    EXPECT_EQ(Played(Sfx::Hire), 0);

    game::CurrencyMgr::Instance().SetGold(100000);
    session->Step(kFrame);
    hire->Click();
    EXPECT_EQ(Played(Sfx::UiTap), 2);
    EXPECT_EQ(Played(Sfx::Hire), 1);
    session->Step(kFrame);
    // The slot's views are asked for again after the hire and a frame, rather than kept from
    // before, because the slot now offers an upgrade instead.
    engine::Button* upgrade = hud->SlotViews(game::BattleWindow::FarmerPage)[0].uplv;
    ASSERT_NE(upgrade, nullptr);
    upgrade->Click();
    EXPECT_EQ(Played(Sfx::LevelUp), 1);
    // Still the one refusal from the empty wallet, so the upgrade was paid for and not turned
    // down.
    EXPECT_EQ(Played(Sfx::NotEnoughGold), 1);
}

TEST(PackagedSounds, EveryEffectAndTheMusicReadAndAreHeardWithoutClipping) {
    // No session is started in this test, so the place to load assets from is set here before the
    // first load.
    engine::Resources::SetRoot(testing_support::GameAssets());
    for (int i = 0; i < game::kSfxCount; ++i) {
        const std::string name(game::SfxName(static_cast<Sfx>(i)));
        const auto effect = engine::audio::LoadSoundEffect("audio/" + name);
        ASSERT_TRUE(effect) << name;
        const std::vector<float> s = engine::audio::RenderSound(effect->params);
        float peak = 0.0f;
        for (float x : s)
            peak = std::max(peak, std::abs(x));
        EXPECT_GT(peak, 0.05f) << name << " is heard";
        EXPECT_LT(peak, 0.95f) << name << " leaves room for others";
        EXPECT_LE(effect->params.Seconds(), 2.0f) << name << " is an effect, not a tune";
    }
    const auto pattern = engine::audio::LoadMusicPattern(SoundMgr::MusicAsset);
    ASSERT_TRUE(pattern);
    const std::vector<float> loop = engine::audio::RenderMusic(*pattern);
    // The steepest step between neighbouring samples is the measure for the seam. If the loop
    // itself never jumps by more than 0.08, a jump of 0.05 from the last sample back to the first
    // does not stand out, but one of 0.2 would.
    float peak = 0.0f, seam = 0.0f, steepest = 0.0f;
    for (size_t i = 0; i < loop.size(); ++i) {
        peak = std::max(peak, std::abs(loop[i]));
        if (i > 0)
            steepest = std::max(steepest, std::abs(loop[i] - loop[i - 1]));
    }
    seam = std::abs(loop.front() - loop.back());
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.7f) << "the music stays under the effects";
    EXPECT_LE(seam, steepest) << "the loop comes round without a click";
}
