/*
 * Plays short game sessions against a recording motor and compares the pulses it was asked for
 * with the lengths Vibration gives for a purchase, a hire and a level-up. A scoped guard puts the
 * fake in the engine's global haptics slot, and a helper drives the three events in a fixed order.
 * The first test repeats that run for stored settings and an absent motor, counting the warnings
 * that name the setting's key. The second flips the switch in the settings window during play.
 */
#include "support/Session.h"

#include "game/core/Vibration.h"
#include "game/currency/CurrencyMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/ui/SettingsWindow.h"
#include "game/world/PlayerMgr.h"

#include "engine/log/Log.h"
#include "engine/platform/Haptics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The buzz in the player's hand: on a purchase, a hire and a level-up, where the platform has
// something that buzzes and the player has not turned it off.

using game::Vibration;
using testing_support::kFrame;

namespace {

// Stands in for a phone's motor: keeps every pulse asked of it.
struct FakeHaptics : engine::Haptics {
    bool available = true;
    std::vector<int> pulses;
    bool Available() const override { return available; }
    void Pulse(int milliseconds) override { pulses.push_back(milliseconds); }
};

// Holds the global haptics slot for one scope. Declare it after the fake it points to: locals are
// destroyed in reverse order, so the slot is emptied before the fake goes.
struct UsedHaptics {
    explicit UsedHaptics(engine::Haptics* h) { engine::Haptics::Use(h); }
    ~UsedHaptics() { engine::Haptics::Use(nullptr); }
};

// Buys tree 0 from its pad, then hires farmer 1 and raises its level on the hiring panel.
void BuyHireAndLevelUp(app::GameSession& session) {
    engine::GameObject* player = game::PlayerMgr::Instance().Player;
    game::cocoaControl* tree = game::GardenMgr::Instance().cocoaControls.at(0);
    player->transform().SetPosition({-4.5f, 0.0f, -14.75f});
    // A failed ASSERT leaves only this helper, not the test calling it, so the hire and level-up
    // are then skipped and the pulse list comes out short.
    ASSERT_TRUE(testing_support::RunUntil(
        session, [&] { return tree->isUnlock; }, 2.0f));
    game::BattleWindow* hud = game::BattleWindow::Instance();
    hud->LockFarmerNum = 1;
    hud->ReSetEmployUI();
    game::CurrencyMgr::Instance().SetGold(100000);
    hud->OnEmployBtn(game::BattleWindow::FarmerPage, 0);
    session.Step(kFrame);
    hud->OnUpgradeBtn(game::BattleWindow::FarmerPage, 0);
}

} // namespace

TEST(Vibration, PulsesOnAPurchaseAHireAndALevelUpUnlessTurnedOff) {
    // Vectors compare element by element, so the order and number of pulses count as well as their
    // lengths.
    const std::vector<int> all = {Vibration::Milliseconds(Vibration::Pulse::Purchase),
                                  Vibration::Milliseconds(Vibration::Pulse::Hire),
                                  Vibration::Milliseconds(Vibration::Pulse::LevelUp)};
    struct Case {
        const char* what;
        std::optional<int> stored; // "settings.vibration"; none: not stored
        bool available;
        bool felt;
        int warnings;
    };
    const Case cases[] = {
        {"on by default", std::nullopt, true, true, 0},
        {"turned on", 1, true, true, 0},
        {"turned off", 0, true, false, 0},
        {"damaged above: on", 7, true, true, 1},
        {"damaged below: off", -2, true, false, 1},
        {"nothing to buzz with", 1, false, false, 0},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        FakeHaptics haptics;
        haptics.available = c.available;
        UsedHaptics used(&haptics);
        auto session = testing_support::StartSession();
        // Written before the first frame is stepped; with nullopt the key stays unset, which is
        // not the same case as a stored 0.
        if (c.stored)
            session->store().SetInt(Vibration::VibrationKey, *c.stored);
        session->Step(kFrame);
        BuyHireAndLevelUp(*session);
        EXPECT_EQ(haptics.pulses, c.felt ? all : std::vector<int>{}) << c.what;
        int warnings = 0;
        for (const auto& line : log.Lines())
            warnings += line.level == engine::Log::Level::Warning &&
                        line.text.find(Vibration::VibrationKey) != std::string::npos;
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

TEST(Vibration, TurnedBackOnInTheSettingsItIsFeltAtOnce) {
    FakeHaptics haptics;
    UsedHaptics used(&haptics);
    auto session = testing_support::StartSession();
    ASSERT_TRUE(testing_support::RunUntil(
        *session, [&] { return session->InPlay(); }, 2.0f));
    game::WindowMgr::Instance().OpenWindow<game::SettingsWindow>();
    game::SettingsWindow* w = game::SettingsWindow::Instance();
    // Nothing is stored, so the setting starts on and the first press turns it off. No frame is
    // stepped between the presses, so the pulse has to come from the second call itself.
    w->OnVibration(); // off: nothing is felt
    EXPECT_TRUE(haptics.pulses.empty());
    w->OnVibration(); // on again
    EXPECT_EQ(haptics.pulses.size(), 1u);
}
