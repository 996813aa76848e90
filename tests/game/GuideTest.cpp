#include "support/MarketSession.h"
#include "support/TempDir.h"

#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/world/ArrowMgr.h"

#include <gtest/gtest.h>

#include <set>

// The guide: one marker at a time over the goal of the step reached, the carried arrow
// pointing at it, and the end of the guide stored for good.

using testing_support::kFrame;

namespace {

// Where each step's goal is, as the layout places the markers.
const glm::vec3 kMarker0{-5.75f, 2.4f, -16.65f};

struct GuideTest : testing_support::MarketSession {
    game::ArrowMgr& guide() { return game::ArrowMgr::Instance(); }
    engine::GameObject* carried() { return game::PlayerMgr::Instance().ArrowRoot; }
    int shownMarker() {
        int shown = -1, count = 0;
        for (size_t i = 0; i < guide().ArrowSum.size(); ++i)
            if (guide().ArrowSum[i]->activeSelf())
                shown = static_cast<int>(i), ++count;
        return count > 1 ? -2 : shown;
    }
    // Everything bought that the five steps need, nothing in the crate, the intake, the hands
    // or on the shelves.
    void BootProgressed(std::map<std::string, int> more = {}) {
        std::map<std::string, int> stored = {{"GARDENLV", 1}, {"FACTORYLV", 1}};
        for (const auto& [k, v] : more)
            stored[k] = v;
        BootMarket(1, 1, stored);
        NoSpawning();
        PlaceAway();
    }
    // Makes the unsaved part of step `step`'s goal true, as play would.
    void Achieve(int step) {
        switch (step) {
        case 0:
            game::GardenMgr::Instance().cocoaControls[0]->nowBoxNumTrue = 1;
            break;
        case 1:
            game::FactoryMgr::Instance().factory0Control->AddCocoaNum(1);
            break;
        case 2:
            Carry({1});
            break;
        case 3:
            Stock(1, 0, 1);
            break;
        case 4:
            Till(0)->onceAddMoney = true;
            break;
        }
    }
};

TEST_F(GuideTest, FreshGameShowsTheFirstMarkerAndTheArrowPointsAtIt) {
    Boot();
    Run(0.2f);
    EXPECT_EQ(guide().num, 0);
    EXPECT_EQ(shownMarker(), 0);
    ASSERT_TRUE(carried()->activeSelf());
    const glm::vec3 from = carried()->transform().position();
    const glm::vec3 want = glm::normalize(kMarker0 - from);
    const glm::vec3 forward = carried()->transform().forward();
    EXPECT_NEAR(forward.x, want.x, 1e-3f);
    EXPECT_NEAR(forward.y, want.y, 1e-3f);
    EXPECT_NEAR(forward.z, want.z, 1e-3f);

    // Standing under the marker, the arrow has nothing to point at.
    PlaceAt({kMarker0.x + 1.0f, 0.0f, kMarker0.z});
    EXPECT_FALSE(carried()->activeSelf());
    PlaceAt({kMarker0.x + 3.0f, 0.0f, kMarker0.z});
    EXPECT_TRUE(carried()->activeSelf());
    EXPECT_FALSE(game::LocalSave::HasKey("ENDNOW"));
}

// Which goals hold (in any order of achieving them) and the step the guide stops at: the
// first whose goal does not hold.
struct StepCase {
    const char* name;
    std::vector<int> achieved;
    int step;
};

class GuideStepTest : public GuideTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(GuideStepTest, StopsAtTheFirstGoalNotReached) {
    BootProgressed();
    Run(0.1f);
    ASSERT_EQ(guide().num, 0) << "nothing unsaved holds yet";
    for (int step : GetParam().achieved)
        Achieve(step);
    Run(2 * kFrame);
    EXPECT_EQ(guide().num, GetParam().step);
    EXPECT_EQ(guide().numnow, GetParam().step);
    EXPECT_EQ(shownMarker(), GetParam().step);
    EXPECT_TRUE(carried()->activeSelf());
    EXPECT_FALSE(guide().endnow());
}

INSTANTIATE_TEST_SUITE_P(
    Goals, GuideStepTest,
    ::testing::Values(StepCase{"none", {}, 0}, StepCase{"crate", {0}, 1},
                      StepCase{"intakeBeforeCrate", {1}, 0}, StepCase{"crateAndIntake", {0, 1}, 2},
                      // Goals met ahead of the step that asks for them are passed at once.
                      StepCase{"laterGoalsFirst", {1, 2, 3}, 0},
                      StepCase{"allButTheCrate", {1, 2, 3, 4}, 0},
                      StepCase{"allButTheIntake", {0, 2, 3, 4}, 1},
                      StepCase{"upToTheHand", {0, 1, 2}, 3},
                      StepCase{"allButTheTakings", {0, 1, 2, 3}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuideTest, TheGuideJumpsOnceTheFirstGoalComesTrue) {
    BootProgressed();
    Achieve(1);
    Achieve(2);
    Run(0.1f);
    ASSERT_EQ(guide().num, 0);
    Achieve(0);
    Run(kFrame);
    EXPECT_EQ(guide().num, 3);
    EXPECT_EQ(shownMarker(), 3);
}

TEST_F(GuideTest, StepsNeverGoBack) {
    BootProgressed();
    Achieve(0);
    Run(0.1f);
    ASSERT_EQ(guide().num, 1);
    game::GardenMgr::Instance().cocoaControls[0]->nowBoxNumTrue = 0;
    Run(0.1f);
    EXPECT_EQ(guide().num, 1);
    EXPECT_EQ(shownMarker(), 1);
}

TEST_F(GuideTest, TakingsCountOnlyAtABoughtCounter) {
    // Every other goal reached and the flag up, but the first counter's pad not yet paid.
    BootMarket(1, 0, {{"GARDENLV", 1}, {"FACTORYLV", 1}});
    NoSpawning();
    PlaceAway();
    for (int step = 0; step < 5; ++step)
        Achieve(step);
    Run(0.1f);
    EXPECT_EQ(guide().num, 4);
    EXPECT_FALSE(guide().endnow());
}

TEST_F(GuideTest, TheLastGoalEndsTheGuideForGoodInTheSameFrame) {
    BootProgressed();
    for (int step = 0; step < 5; ++step)
        Achieve(step);
    Run(kFrame);
    EXPECT_EQ(guide().num, 5);
    EXPECT_EQ(shownMarker(), -1);
    EXPECT_FALSE(carried()->activeSelf());
    EXPECT_TRUE(guide().endnow());
    EXPECT_EQ(game::LocalSave::Store().GetInt("ENDNOW", 0), 1);
    // Nothing the player does afterwards brings it back.
    Run(0.5f);
    EXPECT_EQ(shownMarker(), -1);
    EXPECT_FALSE(carried()->activeSelf());
}

struct RestartCase {
    const char* name;
    int endnow; // -1: not stored
    bool guideRuns;
};

class GuideRestartTest : public GuideTest, public ::testing::WithParamInterface<RestartCase> {};

// After a restart the guide starts over at the first step unless its end was stored; goals
// that are not saved (the crate's content) have to be reached again.
TEST_P(GuideRestartTest, StartsOverUnlessItsEndWasStored) {
    testing_support::TempDir dir;
    const auto save = dir.path() / "prefs.sqlite3";
    {
        std::map<std::string, int> stored = {{"GARDENLV", 1}, {"FACTORYLV", 1}};
        if (GetParam().endnow >= 0)
            stored["ENDNOW"] = GetParam().endnow;
        Boot(stored, save);
        NoSpawning();
        Achieve(0);
        Run(0.2f);
        session.reset();
    }
    session = testing_support::StartSession(save);
    ASSERT_NE(session, nullptr);
    Run(0.5f);
    EXPECT_EQ(guide().endnow(), !GetParam().guideRuns);
    EXPECT_EQ(shownMarker(), GetParam().guideRuns ? 0 : -1);
    EXPECT_EQ(carried()->activeSelf(), GetParam().guideRuns);
}

INSTANTIATE_TEST_SUITE_P(Stores, GuideRestartTest,
                         ::testing::Values(RestartCase{"fresh", -1, true},
                                           RestartCase{"notEnded", 0, true},
                                           RestartCase{"ended", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuideTest, AGuideEndedInPlayStaysEndedAfterARestart) {
    testing_support::TempDir dir;
    const auto save = dir.path() / "prefs.sqlite3";
    Boot({{"GARDENLV", 1},
          {"FACTORYLV", 1},
          {"CHOCOLATENUM1", 1},
          {"CHOCOLATEMONEY1", game::MarketMgr::ShelfPrice(1, 1)},
          {"COUNTERLV", 1},
          {"COUNTERMONEY", game::MarketMgr::CounterPrice(1)}},
         save);
    NoSpawning();
    for (int step = 0; step < 5; ++step)
        Achieve(step);
    Run(0.2f);
    ASSERT_TRUE(guide().endnow());
    session.reset();

    session = testing_support::StartSession(save);
    Run(0.5f);
    EXPECT_TRUE(guide().endnow());
    EXPECT_EQ(shownMarker(), -1);
    EXPECT_FALSE(carried()->activeSelf());
}

} // namespace
