/*
 * Each test starts a game session, steps it frame by frame and works the windows through simulated
 * touches or direct calls. It then compares the open windows, the stored values, the world's clock
 * and the sound volumes with what is expected. Windows and managers are reached through static
 * accessors, so the tests fetch them again after a new session has replaced the old one. Tests
 * about values that must outlast a session give it a save path in a temporary directory.
 */
#include "support/Session.h"
#include "support/TempDir.h"
#include "support/UiTaps.h"

#include "game/core/GamePause.h"
#include "game/core/LocalSave.h"
#include "game/core/SoundMgr.h"
#include "game/core/StartOver.h"
#include "game/core/Vibration.h"
#include "game/currency/CurrencyMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/ui/PauseWindow.h"
#include "game/ui/SettingsWindow.h"
#include "game/ui/WindowMgr.h"

#include "engine/log/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// The pause and the settings: play stands still while either is open, the sliders and the
// vibration switch are stored as they move and last, the back key closes what is on top, and a
// reset starts a new game while the old one is kept in a file of its own.

using game::GamePause;
using game::PauseWindow;
using game::SettingsWindow;
using game::WindowMgr;
using testing_support::kFrame;
using testing_support::Tap;

namespace {

// Steps the new session until play has begun, for at most 2 seconds. A start that takes longer is
// recorded as a failure but does not end the test, since a function that returns a value cannot
// use ASSERT.
std::unique_ptr<app::GameSession> InPlay(const std::filesystem::path& save = {}) {
    auto session = testing_support::StartSession(save);
    EXPECT_TRUE(testing_support::RunUntil(
        *session, [&] { return session->InPlay(); }, 2.0f));
    session->Step(kFrame);
    return session;
}

bool IsOpen(const std::string& name) {
    return WindowMgr::Instance().IsOpen(name);
}
// WindowMgr takes these names in IsOpen and CloseWindow, while OpenWindow takes the window's type.
const std::string kPause = "PauseWindow";
const std::string kSettings = "SettingsWindow";

// Presses the slider's track at `share` of its width (0 the left end, 1 the right) and lifts.
void PressAt(engine::Slider* slider, float share) {
    auto* rt = slider->gameObject()->GetComponent<engine::RectTransform>();
    const engine::UIRect r = rt->WorldRect();
    // Halfway up the track, at `share` of the way along it: a track from x 100 to 500 pressed at
    // 0.25 is hit at x 200.
    const glm::vec2 canvas{r.min.x + share * (r.max.x - r.min.x), (r.min.y + r.max.y) * 0.5f};
    // The rectangle is in canvas units and the event system takes screen pixels, hence the scale
    // factor.
    const glm::vec2 p = canvas * engine::UIScreen::ScaleFactor();
    engine::EventSystem::PointerDown(p);
    engine::EventSystem::PointerUp(p);
}

// A window opens with a short animation on real time; a finger lands on it once it is there.
void Settle(app::GameSession& session) {
    testing_support::RunFor(session, 0.3f);
}

// Counts the captured lines that are warnings and contain `about`; each match adds a bool as 1,
// and lines of other levels add 0.
int Warnings(const engine::LogCapture& log, const std::string& about) {
    int n = 0;
    for (const auto& line : log.Lines())
        n +=
            line.level == engine::Log::Level::Warning && line.text.find(about) != std::string::npos;
    return n;
}

} // namespace

TEST(Pause, TheHudsPauseButtonStopsTheWorldUntilResume) {
    auto session = InPlay();
    game::BattleWindow* hud = game::BattleWindow::Instance();
    ASSERT_NE(hud->PauseBtn, nullptr);
    Tap(hud->PauseBtn);
    ASSERT_TRUE(IsOpen(kPause));
    Settle(*session);
    EXPECT_TRUE(GamePause::Instance().Stopped());

    // Read once the pause is in force, so the comparisons below can ask for exact equality: a
    // single frame that moved the clock would fail them.
    const double before = session->engine().time().time;
    testing_support::RunFor(*session, 2.0f);
    EXPECT_EQ(session->engine().time().time, before) << "the world's clock stands still";

    // Settings from the pause, closed again: still paused, back on the pause window.
    Tap(PauseWindow::Instance()->settings);
    ASSERT_TRUE(IsOpen(kSettings));
    Settle(*session);
    Tap(SettingsWindow::Instance()->close);
    EXPECT_FALSE(IsOpen(kSettings));
    EXPECT_TRUE(IsOpen(kPause));
    // One more frame, because a clock set going by closing the settings would only show after a
    // step.
    session->Step(kFrame);
    EXPECT_EQ(session->engine().time().time, before);

    Tap(PauseWindow::Instance()->resume);
    EXPECT_FALSE(IsOpen(kPause));
    EXPECT_FALSE(GamePause::Instance().Stopped());
    // The run is made of frames and need not add up to exactly one second, hence the tolerance
    // below.
    testing_support::RunFor(*session, 1.0f);
    EXPECT_NEAR(session->engine().time().time - before, 1.0, 0.02);
}

TEST(Pause, TheBackKeyClosesWhatIsOnTopOrPauses) {
    // One row is a set of things open before a single back key and the set expected after it.
    struct Case {
        const char* what;
        bool pause, settings, hiring; // open before the back key
        bool pauseAfter, settingsAfter, hiringAfter;
    };
    const Case cases[] = {
        {"nothing open: pauses", false, false, false, true, false, false},
        {"the pause: resumes", true, false, false, false, false, false},
        {"settings over the pause: back to the pause", true, true, false, true, false, false},
        {"settings from the HUD: closed", false, true, false, false, false, false},
        {"the hiring panel: closed, no pause", false, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        // A session of its own for each row, so nothing left open by the row before can change the
        // result.
        auto session = InPlay();
        game::BattleWindow* hud = game::BattleWindow::Instance();
        if (c.hiring)
            hud->OnWorkerBtn();
        // The pause is shown before the settings, so in the row with both open the settings lie on
        // top and are what the back key must close.
        if (c.pause)
            PauseWindow::Show();
        if (c.settings)
            WindowMgr::Instance().OpenWindow<SettingsWindow>();
        PauseWindow::Back();
        EXPECT_EQ(IsOpen(kPause), c.pauseAfter) << c.what;
        EXPECT_EQ(IsOpen(kSettings), c.settingsAfter) << c.what;
        // The hiring panel belongs to the HUD and is asked about there, not by a window name.
        EXPECT_EQ(hud->IsEmployOpen(), c.hiringAfter) << c.what;
        // Either window alone must hold the world still; the hiring panel does not count. With
        // settings over the pause, the settings close, the pause stays, and the world is still
        // stopped.
        EXPECT_EQ(GamePause::Instance().Stopped(), c.pauseAfter || c.settingsAfter) << c.what;
    }
}

TEST(Pause, NothingPausesBeforePlay) {
    auto session = testing_support::StartSession();
    // The case depends on a session that has started but is not yet in play, so the test ends here
    // if that does not hold.
    ASSERT_FALSE(session->InPlay());
    PauseWindow::Back();
    PauseWindow::Show();
    EXPECT_FALSE(IsOpen(kPause));
    EXPECT_FALSE(GamePause::Instance().Stopped());
}

TEST(Settings, SlidersAndVibrationAreStoredAsTheyMoveHeardAtOnceAndLast) {
    testing_support::TempDir dir;
    const auto save = dir / "prefs.db";
    {
        // This block ends the first session before the second one opens the same path, so the
        // values read further down must have come through the save.
        auto session = InPlay(save);
        Tap(game::BattleWindow::Instance()->SettingsBtn);
        ASSERT_TRUE(IsOpen(kSettings));
        Settle(*session);
        SettingsWindow* w = SettingsWindow::Instance();
        // With nothing stored yet, the sliders show their defaults, 80 and 60.
        EXPECT_EQ(w->soundValue->text, "80");
        EXPECT_EQ(w->musicValue->text, "60");
        // The sliders run from 0 to 100, so a press at a quarter of the track gives 25 and one at
        // the right end gives 100.
        PressAt(w->sound, 0.25f);
        PressAt(w->music, 1.0f);
        Tap(w->vibration);
        // No frame has run since the touches, so the values must have been stored while the
        // touches were handled.
        EXPECT_EQ(session->store().GetInt(game::SoundMgr::SoundKey), 25);
        EXPECT_EQ(session->store().GetInt(game::SoundMgr::MusicKey), 100);
        EXPECT_EQ(session->store().GetInt(game::Vibration::VibrationKey), 0);
        EXPECT_EQ(w->soundValue->text, "25");
        session->Step(kFrame);
        EXPECT_EQ(game::SoundMgr::Instance()->soundVolume, 25) << "heard from the next frame";
        EXPECT_EQ(game::SoundMgr::Instance()->musicVolume, 100);
    }
    auto session = InPlay(save);
    EXPECT_EQ(game::SoundMgr::Instance()->soundVolume, 25);
    WindowMgr::Instance().OpenWindow<SettingsWindow>();
    SettingsWindow* w = SettingsWindow::Instance();
    EXPECT_EQ(w->sound->value(), 25.0f);
    EXPECT_EQ(w->music->value(), 100.0f);
    EXPECT_EQ(w->musicValue->text, "100");
    EXPECT_FALSE(SettingsWindow::StoredVibration());
}

TEST(Settings, AStoredValueOutOfRangeShowsAsTheNearestEndWithOneWarning) {
    struct Case {
        const char* key;
        int stored;
        int shown;
    };
    const Case cases[] = {
        {game::SoundMgr::SoundKey, 250, 100},
        {game::SoundMgr::SoundKey, -5, 0},
        {game::SoundMgr::MusicKey, 101, 100},
    };
    for (const Case& c : cases) {
        // Set up before the session so that warnings given during start-up are counted too, and
        // anew for each row so that counts do not add up across rows.
        engine::LogCapture log;
        auto session = testing_support::StartSession();
        // Stored before play begins, so the bad value is already there when the game comes to use
        // it.
        session->store().SetInt(c.key, c.stored);
        ASSERT_TRUE(testing_support::RunUntil(
            *session, [&] { return session->InPlay(); }, 2.0f));
        WindowMgr::Instance().OpenWindow<SettingsWindow>();
        // Closing and opening again makes the window show the value a second time; a warning on
        // each opening would bring the count to 2.
        WindowMgr::Instance().CloseWindow(kSettings);
        WindowMgr::Instance().OpenWindow<SettingsWindow>();
        SettingsWindow* w = SettingsWindow::Instance();
        // The key is wrapped in a string so that its text is compared.
        engine::Slider* slider =
            std::string(c.key) == game::SoundMgr::SoundKey ? w->sound : w->music;
        EXPECT_EQ(slider->value(), static_cast<float>(c.shown)) << c.key << " " << c.stored;
        EXPECT_EQ(Warnings(log, c.key), 1) << c.key << " " << c.stored;
        EXPECT_EQ(session->store().GetInt(c.key), c.stored) << "read as sound, left as stored";
    }
}

TEST(Settings, ResetAsksFirstThenKeepsTheOldGameAndTheSettingsAndStartsANewOne) {
    testing_support::TempDir dir;
    const auto save = dir / "prefs.db";
    auto session = InPlay(save);
    // Unlike the 50 a new game starts with, so the old game and the new one can be told apart; the
    // 15 for music likewise differs from the default of 60.
    game::CurrencyMgr::Instance().SetGold(1234);
    session->store().SetInt(game::SoundMgr::MusicKey, 15);
    session->Step(kFrame);

    WindowMgr::Instance().OpenWindow<SettingsWindow>();
    Settle(*session);
    SettingsWindow* w = SettingsWindow::Instance();
    Tap(w->reset);
    ASSERT_TRUE(w->confirm->activeSelf()) << "a reset is asked about first";
    Tap(w->confirmNo);
    EXPECT_FALSE(w->confirm->activeSelf());
    EXPECT_FALSE(session->StartOverAsked());
    EXPECT_EQ(session->store().GetInt("Gold"), 1234) << "cancelled: nothing reset";

    Tap(w->reset);
    // The answer takes effect at once: the window closes, the old game is copied and its gold
    // leaves the store. The running session is only marked, and is replaced by Rebuild below.
    Tap(w->confirmYes);
    EXPECT_FALSE(IsOpen(kSettings));
    ASSERT_TRUE(session->StartOverAsked());
    const std::filesystem::path kept = game::StartOver::KeptCopy();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.parent_path(), save.parent_path());
    EXPECT_FALSE(session->store().HasKey("Gold"));
    EXPECT_EQ(session->store().GetInt(game::SoundMgr::MusicKey), 15) << "settings stay";

    std::string error;
    // Rebuild takes over the old session and hands back a new one, or null with the reason in
    // `error`.
    session = app::GameSession::Rebuild(std::move(session), error);
    ASSERT_NE(session, nullptr) << error;
    EXPECT_FALSE(session->StartOverAsked());
    ASSERT_TRUE(testing_support::RunUntil(
        *session, [&] { return session->InPlay(); }, 2.0f));
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 50) << "a new game's gold";
    EXPECT_EQ(game::SoundMgr::Instance()->musicVolume, 15);
    session.reset();

    // The old game is whole in its own file, which no backup rotation touches.
    auto old = engine::PrefStore::Open(kept);
    ASSERT_TRUE(old) << old.error;
    EXPECT_EQ(old.store->GetInt("Gold"), 1234);
}

TEST(Settings, EachResetKeepsACopyOfItsOwn) {
    testing_support::TempDir dir;
    const auto store = dir / "prefs.db";
    // A fixed time, passed to both calls, so that both would arrive at the same name.
    const std::time_t when = 1767225600;
    const auto first = game::StartOver::CopyPath(store, when);
    // Creates the file and closes it again within this statement, so the second call finds the
    // name taken and must add "-2".
    std::ofstream(first) << "an older reset";
    const auto second = game::StartOver::CopyPath(store, when);
    EXPECT_NE(first, second);
    EXPECT_EQ(second.string(), first.string() + "-2");
    EXPECT_EQ(first.parent_path(), dir.path());
}
