// A window sent to the background and brought back: back within a minute it plays on as it was;
// back after longer, the game opens again from its store and pays the time away.
#include "WindowTestSupport.h"

#include "support/StoreLedger.h"
#include "support/TempAssets.h"
#include "support/TempDir.h"
#include "support/TimeOfDay.h"

#include "app/window/WindowPlay.h"
#include "game/boot/AwayMgr.h"
#include "game/ui/WindowMgr.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// One case: the wall clock jumps by awaySeconds between Pause and Resume, and welcomed picks which
// set of checks must then hold.
struct Return {
    const char* name;
    int64_t awaySeconds;
    bool welcomed;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name
// instead of the struct's raw bytes.
void PrintTo(const Return& r, std::ostream* os) {
    *os << r.name;
}

struct WindowAway : ::testing::TestWithParam<Return> {
    void SetUp() override { testing_support::UseSoftwareDisplay(); }
};

TEST_P(WindowAway, ABackgroundWindowBackAfterAMinutePaysTheTimeAway) {
    const Return& c = GetParam();
    testing_support::TempDir dir;
    const auto save = dir / "prefs.sqlite3";
    {
        // The seeding store lives only in this block, so its handle is gone before the game opens
        // the same path.
        auto opened = engine::PrefStore::Open(save);
        ASSERT_TRUE(opened) << opened.error;
        for (const auto& [k, v] : std::map<std::string, int>{{"GARDENLV", 1},
                                                             {"EMPLOYOBJ", 1},
                                                             {"FACTORYLV", 1},
                                                             {"ISLOCK1", 0},
                                                             {"CHOCOLATENUM1", 1},
                                                             {"COUNTERLV", 1},
                                                             {"LOCKPORTERNUM", 1},
                                                             {"LOCKSELLERNUM", 1},
                                                             {"FARMEREMPLOYLV1", 1},
                                                             {"PORTEREMPLOYLV1", 1},
                                                             {"SELLEREMPLOYLV1", 1},
                                                             {"Gold", 0},
                                                             {"ledger.opening", 0}})
            opened.store->SetInt(k, v);
        ASSERT_TRUE(opened.store->Commit());
    }
    // Time moves only through Advance, which lets the paid seconds be compared exactly further
    // down.
    testing_support::FixedWallClock clock(1'800'000'000);
    app::WindowPlay::Options o;
    o.window.size = {270, 480};
    o.window.hidden = true;
    o.window.needVisibleDisplay = false;
    o.assets = testing_support::GameAssets();
    o.savePath = save;
    o.speakers = false;
    // With this step the 30 frames below make half a second of play before the pause.
    o.fixedStep = 1.0 / 60.0;
    auto opened = app::WindowPlay::Open(o);
    ASSERT_TRUE(opened.play) << opened.error;
    app::WindowPlay& play = *opened.play;
    for (int f = 0; f < 30; ++f)
        play.Step(1.0f / 60.0f);
    // Kept only to compare addresses; it is never dereferenced, because a long absence may replace
    // the session.
    const app::GameSession* before = &play.session();
    // AwayMgr is a process-wide instance, so this also proves that a credit seen later came from
    // the return.
    ASSERT_FALSE(game::AwayMgr::Instance().credit()) << "a store never played greets nobody";

    play.Pause();
    clock.Advance(c.awaySeconds);
    ASSERT_TRUE(play.Resume());
    play.Step(1.0f / 60.0f);
    const auto& credit = game::AwayMgr::Instance().credit();
    EXPECT_EQ(game::WindowMgr::Instance().IsOpen("WelcomeBackWindow"), c.welcomed);
    if (c.welcomed) {
        ASSERT_TRUE(credit);
        // The whole absence is paid in seconds: 3600 for AfterAnHour, with nothing taken off for
        // the first minute.
        EXPECT_EQ(credit->paid, c.awaySeconds);
        EXPECT_GT(credit->gold, 0);
    } else {
        EXPECT_EQ(&play.session(), before) << "back within a minute, play goes on as it was";
        EXPECT_FALSE(credit);
    }
    // Asked of play again after the return, since the session from before the pause may be gone.
    engine::PrefStore& store = play.session().store();
    EXPECT_EQ(testing_support::LedgerBalance(store), store.GetInt("Gold", -1));
}

// 59 seconds falls just inside the minute and 3600 well beyond it. The names become test name
// suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Returns, WindowAway,
                         ::testing::Values(Return{"WithinAMinute", 59, false},
                                           Return{"AfterAnHour", 3600, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
