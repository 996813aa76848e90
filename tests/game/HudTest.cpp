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

namespace {

// What the player carries, and which counters then show, top first.
struct CarriedCase {
    const char* name;
    int cocoa;
    std::vector<int> chocolates; // the carry message's five kinds, 0 for an empty place
    std::vector<size_t> shown;   // counter indices: 0 gold, 1 cocoa, 2 to 6 kinds 1 to 5
};

void PrintTo(const CarriedCase& c, std::ostream* os) {
    *os << c.name;
}

struct HudLayoutTest : HudTest, ::testing::WithParamInterface<CarriedCase> {};

} // namespace

TEST_P(HudLayoutTest, ShownCountersStandOneUnderAnotherWithNoGap) {
    const CarriedCase& c = GetParam();
    // From a HUD with every counter shown, so each case also shows counters moving back up.
    game::Send::SendMsg(game::SendType::ChocoaCarryChange, 3);
    game::Send::SendMsg(game::SendType::ChocolateNumChange, 1, 2, 3, 4, 5);
    game::Send::SendMsg(game::SendType::ChocoaCarryChange, c.cocoa);
    const auto& k = c.chocolates;
    game::Send::SendMsg(game::SendType::ChocolateNumChange, k[0], k[1], k[2], k[3], k[4]);

    std::vector<size_t> shown;
    for (size_t n = 0; n < hud->SourceObj.size(); ++n)
        if (hud->SourceObj[n]->activeSelf())
            shown.push_back(n);
    EXPECT_EQ(shown, c.shown);
    // The template stands its counters 104 units apart from the top of their column.
    constexpr float kStep = 104.0f;
    for (size_t place = 0; place < shown.size(); ++place) {
        const glm::vec3 at = hud->SourceObj[shown[place]]->transform().localPosition();
        EXPECT_FLOAT_EQ(at.y, -kStep * static_cast<float>(place)) << "counter " << shown[place];
        EXPECT_FLOAT_EQ(at.x, 0.0f) << "counter " << shown[place];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Carried, HudLayoutTest,
    ::testing::Values(CarriedCase{"Nothing", 0, {0, 0, 0, 0, 0}, {0}},
                      CarriedCase{"ACrate", 10, {0, 0, 0, 0, 0}, {0, 1}},
                      CarriedCase{"KindsTwoAndFive", 0, {2, 2, 5, 0, 0}, {0, 3, 6}},
                      CarriedCase{"KindFiveAlone", 0, {5, 0, 0, 0, 0}, {0, 6}},
                      CarriedCase{"CocoaAndKindFour", 4, {4, 0, 0, 0, 0}, {0, 1, 5}}),
    [](const auto& info) { return std::string(info.param.name); });
