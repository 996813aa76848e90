/*
 * Checks the HUD's counters, its requests for interstitials and the hint that teaches movement.
 * HudTest boots a session, steps one frame and fetches the BattleWindow that frame made; its tests
 * then change gold or send messages and read the counters at once, with no further frame.
 * MoveHintTest prepares a save file first and boots from it, because whether the hint shows
 * depends on what the store holds at start.
 */
#include "support/Session.h"

#include "game/core/Send.h"
#include "game/currency/CurrencyMgr.h"
#include "game/services/SDKBundle.h"
#include "game/ui/BattleWindow.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

using testing_support::kFrame;
using testing_support::StartSession;

namespace {

struct HudTest : ::testing::Test {
    engine::LogCapture log;
    std::unique_ptr<app::GameSession> session = StartSession();
    game::BattleWindow* hud = nullptr;

    HudTest() {
        session->Step(kFrame);
        hud = game::BattleWindow::Instance();
    }
    // One flag per counter in SourceObj order, so a single comparison also catches a counter that
    // should have stayed hidden.
    std::vector<bool> Shown() const {
        std::vector<bool> v;
        for (auto* o : hud->SourceObj)
            v.push_back(o->activeSelf());
        return v;
    }
    std::string Text(size_t n) const { return hud->SourceTxt[n]->text; }
};

} // namespace

TEST_F(HudTest, OpensWithOnlyTheGoldCounterShowingTheBalance) {
    ASSERT_NE(hud, nullptr);
    ASSERT_EQ(hud->SourceObj.size(), 7u);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false, false, false, false}));
    EXPECT_EQ(Text(0), "50");
    EXPECT_GE(game::SDKBundle::Reports().gameStarted, 1);
}

TEST_F(HudTest, CountersFollowTheirMessages) {
    game::CurrencyMgr::Instance().SetGold(30);
    EXPECT_EQ(Text(0), "30");

    game::Send::SendMsg(game::SendType::ChocoaCarryChange, 10);
    EXPECT_TRUE(Shown()[1]);
    EXPECT_EQ(Text(1), "10");
    // A count of 0 hides the counter altogether instead of leaving a "0" on screen.
    game::Send::SendMsg(game::SendType::ChocoaCarryChange, 0);
    EXPECT_FALSE(Shown()[1]);

    game::Send::SendMsg(game::SendType::ChocolateNumChange, 2, 2, 5, 0, 0);
    EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, true, false, false, true}));
    EXPECT_EQ(Text(3), "2");
    EXPECT_EQ(Text(6), "1");
}

TEST_F(HudTest, EveryEleventhRefreshFromTheFirstAsksForAnInterstitial) {
    // Opening made refresh 1 (asks) and then asked once more itself.
    EXPECT_EQ(hud->i, 1);
    log.Clear();
    int asked = 0;
    // Requests fall on refreshes 1, 12 and 23, eleven apart. The first belongs to opening, so the
    // range from 2 to 23 holds exactly two.
    for (int refresh = 2; refresh <= 23; ++refresh) {
        // Cleared on each pass so that a match below can only come from this refresh.
        log.Clear();
        game::Send::SendMsg(game::SendType::ChocoaCarryChange, refresh % 3);
        if (log.Contains("inter")) {
            ++asked;
            EXPECT_TRUE(refresh == 12 || refresh == 23) << refresh;
        }
    }
    EXPECT_EQ(asked, 2);
}

namespace {

struct MoveHintCase {
    const char* name;
    const char* storedKey; // a key the store already holds at start, or none
    bool shownAtStart;
};

// GoogleTest finds this by name and prints the case's name in its output instead of the struct's
// raw bytes.
void PrintTo(const MoveHintCase& c, std::ostream* os) {
    *os << c.name;
}

struct MoveHintTest : ::testing::TestWithParam<MoveHintCase> {};

} // namespace

TEST_P(MoveHintTest, ShowsOnAFreshStoreUntilTheFirstStep) {
    const MoveHintCase& c = GetParam();
    testing_support::TempDir dir;
    const auto save = dir / "prefs.sqlite3";
    // The key is written through a store of its own, which goes out of scope before the session
    // opens the same file.
    if (c.storedKey) {
        auto opened = engine::PrefStore::Open(save);
        ASSERT_TRUE(opened) << opened.error;
        opened.store->SetDurability(engine::PrefStore::Durability::Immediate);
        opened.store->SetInt(c.storedKey, 1);
    }
    auto session = StartSession(save);
    session->Step(kFrame);
    engine::GameObject* hint = game::BattleWindow::Instance()->gameObject()->Find("MoveHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->activeSelf(), c.shownAtStart);

    // A press alone is no step: the hint stays until the character moves.
    engine::EventSystem::PointerDown({540, 600});
    session->Step(kFrame);
    EXPECT_EQ(hint->activeSelf(), c.shownAtStart);
    engine::EventSystem::PointerDrag({540, 700});
    // The drag only sets the pointer's position; the character moves, and the hint goes, as frames
    // are stepped.
    for (int f = 0; f < 10; ++f)
        session->Step(kFrame);
    EXPECT_FALSE(hint->activeSelf());
    engine::EventSystem::PointerUp({540, 700});
    // Frames after the release show that standing still again does not bring the hint back.
    for (int f = 0; f < 10; ++f)
        session->Step(kFrame);
    EXPECT_FALSE(hint->activeSelf()) << "once gone it stays gone";
}

INSTANTIATE_TEST_SUITE_P(Stores, MoveHintTest,
                         ::testing::Values(MoveHintCase{"Fresh", nullptr, true},
                                           MoveHintCase{"WithProgress", "COCOALV0", false}),
                         [](const auto& info) { return std::string(info.param.name); });
