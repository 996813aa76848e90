#include "support/MarketSession.h"

#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/MoldControl.h"
#include "game/factory/ProcessControl.h"
#include "game/factory/RoasterTrigger.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/world/ArrowMgr.h"

#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <functional>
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
    // Whether `at` hangs over the pad whose trigger box `pad` carries, past the far edge of its
    // price `label` (up the screen), so that the price stays readable under it.
    static constexpr float kPastTheEdge = 0.25f;
    static void ExpectOverPad(const glm::vec3& at, engine::GameObject* pad,
                              const engine::Text* label) {
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(label, nullptr);
        const auto* box = pad->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        const glm::vec3 local = pad->transform().InverseTransformPoint(at) - box->center;
        EXPECT_LE(std::abs(local.x), 0.5f * box->size.x) << "beside the pad";
        // A price near the tile's far edge leaves the marker hanging just past it, still at the
        // pad.
        EXPECT_LE(std::abs(local.z), 0.5f * box->size.z + kPastTheEdge)
            << "in front of or behind the pad";
        const float priceFarEdge =
            label->transform().position().z + 0.5f * label->fontSize / 100.0f;
        EXPECT_GT(at.z, priceFarEdge) << "drawn over the price";
        EXPECT_LT(at.y, 1.5f) << "hangs low over the tile";
    }
    static engine::Text* TextAt(engine::GameObject* root, const char* path) {
        engine::GameObject* go = root ? root->Find(path) : nullptr;
        return go ? go->GetComponent<engine::Text>() : nullptr;
    }
    engine::GameObject* MarkerPart(int step, const char* part) {
        return guide().ArrowSum[static_cast<size_t>(step)]->Find(part);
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
    // The first tree is still for sale: the marker stands over its pad.
    const glm::vec3 marker0 = guide().ArrowSum[0]->transform().position();
    const glm::vec3 from = carried()->transform().position();
    const glm::vec3 want = glm::normalize(marker0 - from);
    const glm::vec3 forward = carried()->transform().forward();
    EXPECT_NEAR(forward.x, want.x, 1e-3f);
    EXPECT_NEAR(forward.y, want.y, 1e-3f);
    EXPECT_NEAR(forward.z, want.z, 1e-3f);

    // Standing under the marker, the arrow has nothing to point at.
    PlaceAt({marker0.x + 1.0f, 0.0f, marker0.z});
    EXPECT_FALSE(carried()->activeSelf());
    PlaceAt({marker0.x + 3.0f, 0.0f, marker0.z});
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

// A goal that waits for a purchase: the marker shows the pad that buys it, clear of its price,
// with no ring of its own on the tile, until the purchase is made; then it stands at the goal.
struct BlockedCase {
    const char* name;
    std::map<std::string, int> stored;
    std::vector<int> achieved;
    int step;
    glm::vec3 goal; // where the step's marker stands once the goal can be reached
    // The pad's trigger node, and where its price label is under the node that holds it.
    std::function<engine::GameObject*(GuideTest&)> pad;
    const char* label;
    bool labelBesidePad; // the label hangs under the pad's parent, not under the pad
    // Makes the purchase, as the pad does.
    std::function<void(GuideTest&)> buy;
};

void PrintTo(const BlockedCase& c, std::ostream* os) {
    *os << c.name;
}

class GuideBlockedTest : public GuideTest, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(GuideBlockedTest, ShowsThePadThatBuysTheGoalFirst) {
    const BlockedCase& c = GetParam();
    Boot(c.stored);
    NoSpawning();
    PlaceAway();
    for (int step : c.achieved)
        Achieve(step);
    Run(0.2f);
    ASSERT_EQ(guide().num, c.step);
    ASSERT_EQ(shownMarker(), c.step);
    engine::GameObject* pad = c.pad(*this);
    ASSERT_NE(pad, nullptr);
    const glm::vec3 at = guide().ArrowSum[static_cast<size_t>(c.step)]->transform().position();
    ExpectOverPad(at, pad, TextAt(c.labelBesidePad ? pad->parent() : pad, c.label));
    EXPECT_FALSE(MarkerPart(c.step, "ring")->activeSelf()) << "a ring would lie on the price";
    EXPECT_FALSE(MarkerPart(c.step, "spot")->activeSelf());
    // The carried arrow points the way there.
    ASSERT_TRUE(carried()->activeSelf());
    const glm::vec3 want = glm::normalize(at - carried()->transform().position());
    EXPECT_GT(glm::dot(carried()->transform().forward(), want), 0.999f);

    c.buy(*this);
    PlaceAway();
    Run(0.2f);
    EXPECT_EQ(guide().num, c.step) << "the goal itself is still to reach";
    const glm::vec3 now = guide().ArrowSum[static_cast<size_t>(c.step)]->transform().position();
    EXPECT_NEAR(glm::distance(now, c.goal), 0.0f, 1e-3f);
    EXPECT_TRUE(MarkerPart(c.step, "ring")->activeSelf());
    EXPECT_TRUE(MarkerPart(c.step, "spot")->activeSelf());
}

// Standing still on a pad a moment buys what it sells when the wallet covers it.
void StandOn(GuideTest& t, engine::GameObject* pad) {
    const auto* box = pad->GetComponent<engine::BoxCollider>();
    t.PlaceAt(pad->transform().TransformPoint(box->center) - glm::vec3(0.0f, 1.0f, 0.0f));
    t.Run(0.6f);
}

engine::GameObject* TreePad(GuideTest&) {
    return game::GardenMgr::Instance().cocoaControls[0]->gameObject()->Find("baseVolume");
}
engine::GameObject* IntakePad(GuideTest&) {
    return game::FactoryMgr::Instance().factory0Control->LockPad;
}
engine::GameObject* ShelfPad(GuideTest& t) {
    return t.Shelf(1, 0)->Sign;
}
engine::GameObject* CounterPad(GuideTest& t) {
    return t.Counter(0)->Lock;
}

INSTANTIATE_TEST_SUITE_P(
    Goals, GuideBlockedTest,
    ::testing::Values(BlockedCase{"treeNotBought",
                                  {},
                                  {},
                                  0,
                                  kMarker0,
                                  TreePad,
                                  "Unlock/num",
                                  true,
                                  [](GuideTest& t) {
                                      StandOn(t, TreePad(t));
                                      ASSERT_EQ(game::GardenMgr::Instance().GardenLv(), 1);
                                  }},
                      BlockedCase{"intakeLocked",
                                  {{"GARDENLV", 1}},
                                  {0},
                                  1,
                                  {2.0f, 2.4f, -17.0f},
                                  IntakePad,
                                  "Unlock/num",
                                  false,
                                  [](GuideTest& t) {
                                      StandOn(t, IntakePad(t));
                                      ASSERT_EQ(game::FactoryMgr::Instance().FactoryLv(), 1);
                                  }},
                      BlockedCase{
                          "shelfNotBought",
                          {{"GARDENLV", 1},
                           {"FACTORYLV", 1},
                           {"ISLOCK1", 0},
                           {"CHOCOLATENUM1", 0},
                           {"COUNTERLV", 0}},
                          {0, 1, 2},
                          3,
                          {-0.8f, 2.4f, -8.0f},
                          ShelfPad,
                          "Unlock/num",
                          false,
                          // Bought as its pad buys it, without the landing that would stock it.
                          [](GuideTest& t) { t.market().ChangeChocolateNum(0, 1); }},
                      BlockedCase{"counterNotBought",
                                  {{"GARDENLV", 1},
                                   {"FACTORYLV", 1},
                                   {"ISLOCK1", 0},
                                   {"CHOCOLATENUM1", 1},
                                   {"CHOCOLATEMONEY1", game::MarketMgr::ShelfPrice(1, 1)},
                                   {"CHOCOLATENUM2", 0},
                                   {"CHOCOLATEMONEY2", 500},
                                   {"COUNTERLV", 0}},
                                  {0, 1, 2, 3},
                                  4,
                                  {6.5f, 2.4f, -9.3f},
                                  CounterPad,
                                  "Sign/Unlock/num",
                                  false,
                                  [](GuideTest& t) {
                                      StandOn(t, CounterPad(t));
                                      ASSERT_EQ(t.market().counterLv(), 1);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// After the guide, the hint shows the nearest pad the wallet pays for; a nearer one that costs
// more is passed over, and so is one that buys nothing a player would notice (a level that
// changes no machine, a shelf for a kind no line makes); with too little gold for any there is
// none.
struct HintCase {
    const char* name;
    int gold;
    glm::vec3 at;    // where the player stands
    const char* pad; // the station whose pad the hint shows; none: no hint
};

void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.name;
}

// Beside the roaster's pad, a little further from line 1's mold pad, further still from its
// process station's and the disintegrator's.
constexpr glm::vec3 kBesideTheRoaster{12.5f, 0.0f, -19.5f};
// In the hall's second aisle, nearest kind 2's first shelf, then kind 1's second shelf.
constexpr glm::vec3 kInAisleTwo{-4.6f, 0.0f, -4.0f};

class GuideHintTest : public GuideTest, public ::testing::WithParamInterface<HintCase> {
public:
    engine::GameObject* Station(const std::string& which) {
        game::FactoryMgr& factory = game::FactoryMgr::Instance();
        engine::GameObject* line1 = factory.FactoryControls[0]->gameObject();
        if (which == "roaster")
            return factory.factory0Control->roasterTrigger->gameObject();
        if (which == "mold")
            return line1->GetComponentInChildren<game::MoldControl>(true)->gameObject();
        if (which == "secondShelf")
            return market().nowShelfs[0].displayGoodsControls[1]->gameObject()->Find("sign");
        return nullptr;
    }
    static const char* PriceOf(const std::string& which) {
        return which == "secondShelf" ? "Unlock/num" : "Pad/num";
    }
};

TEST_P(GuideHintTest, ShowsTheNearestPadTheWalletPaysFor) {
    const HintCase& c = GetParam();
    // The guide ended in an earlier sitting; the factory runs line 1 and the first counter is
    // bought, so nothing is free any more.
    BootMarket(
        1, 1, {{"ENDNOW", 1}, {"GARDENLV", 1}, {"FACTORYLV", 1}, {"ISLOCK1", 0}, {"Gold", c.gold}});
    NoSpawning();
    PlaceAt(c.at);
    Run(0.2f);
    EXPECT_EQ(shownMarker(), -1) << "the guide itself stays gone";
    EXPECT_FALSE(carried()->activeSelf());
    engine::GameObject* hint = guide().Hint;
    ASSERT_NE(hint, nullptr);
    if (!*c.pad) {
        EXPECT_FALSE(hint->activeSelf());
        EXPECT_EQ(guide().hintSpot(), nullptr);
        return;
    }
    engine::GameObject* station = Station(c.pad);
    ASSERT_NE(station, nullptr);
    ASSERT_NE(guide().hintSpot(), nullptr);
    EXPECT_EQ(guide().hintSpot()->owner, station) << guide().hintSpot()->owner->name;
    ASSERT_TRUE(hint->activeSelf());
    // Its head hangs over the pad, past the price.
    ExpectOverPad(hint->Find("bob")->transform().position(), station,
                  TextAt(station, PriceOf(c.pad)));
}

INSTANTIATE_TEST_SUITE_P(
    Wallets, GuideHintTest,
    ::testing::Values(HintCase{"coversTheNearest", 600, kBesideTheRoaster, "roaster"},
                      HintCase{"nearestTooDear", 300, kBesideTheRoaster, "mold"},
                      HintCase{"levelsThatChangeNothingAreNotShown", 10, kBesideTheRoaster, ""},
                      HintCase{"aShelfNoLineFillsIsNotShown", 600, kInAisleTwo, "secondShelf"},
                      HintCase{"coversNothing", 3, kBesideTheRoaster, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RestartCase {
    const char* name;
    int endnow; // -1: not stored
    bool guideRuns;
};

class GuideRestartTest : public GuideTest, public ::testing::WithParamInterface<RestartCase> {};

// After a restart the guide starts over at the first step unless its end was stored; goals
// that are not saved (the crate's content) have to be reached again.
TEST_P(GuideRestartTest, StartsOverUnlessItsEndWasStored) {
    const auto save = storeDir / "prefs.sqlite3";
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
    const auto save = storeDir / "prefs.sqlite3";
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
