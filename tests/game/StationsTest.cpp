/*
 * Puts the player on and off the pads of the factory's upgrade stations and checks what a visit
 * costs and changes. A payment passes from the wallet to the station's remaining price, then to
 * its level, and from there to the store, the panel, the level models and the pace of a machine.
 * Stored values are handed over at boot, so a test can begin at a chosen level or partly paid
 * price. The last suite compares the percentage on the panel with the pace at which the machines
 * really run.
 */
#include "support/FactoryWorld.h"

#include "game/currency/CurrencyMgr.h"
#include "game/factory/DisintegratorControl.h"
#include "game/factory/RecycleFx.h"

#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace testing_support;

namespace {

struct StationsTest : FactoryWorld {
    game::CurrencyMgr& wallet() { return game::CurrencyMgr::Instance(); }
    // A missing object or a missing Text gives "(none)", so a wrong path shows up as a failed
    // comparison and not as a crash. The text can be read while the panel is hidden.
    std::string PanelText(game::UpgradeStation* s, const std::string& part) {
        engine::GameObject* go = s->gameObject()->Find("UIRoot/upgradeUI/bg/" + part);
        auto* t = go ? go->GetComponent<engine::Text>() : nullptr;
        return t ? t->text : "(none)";
    }
    // Looks at the badge's own active flag, so it can be true while the panel around it is hidden.
    // The Max object must exist on the station asked about.
    bool Badge(game::UpgradeStation* s) {
        return s->gameObject()->Find("UIRoot/upgradeUI/bg/Max")->activeSelf();
    }
    // Gives the index of the one active model, -1 when none is active and -2 when several are.
    // With models 1 and 3 active, shown goes from -1 to 1 and then to -2, where it stays.
    int ShownLevelModel(const std::vector<engine::GameObject*>& models) {
        int shown = -1;
        for (size_t i = 0; i < models.size(); ++i)
            if (models[i]->activeSelf())
                shown = shown == -1 ? static_cast<int>(i) : -2;
        return shown;
    }
};

} // namespace

TEST_F(StationsTest, MoldTakesOneLevelPerVisitAndShowsItsNextPriceLevelAndSpeed) {
    BootOpen(2);
    game::MoldControl* mold = Mold(2);
    EXPECT_EQ(PanelText(mold, "level"), "lv 1");
    EXPECT_FALSE(mold->UIRoot->activeSelf()) << "the panel shows only while the player is on";
    wallet().SetGold(1000);
    PlaceAt(MoldPad(2));
    EXPECT_TRUE(mold->UIRoot->activeSelf());
    Run(1.0f);
    // The first level costs 250, which leaves 750. The price of the next, 300, is stored at once,
    // and the second visit takes it: 750 - 300 = 450.
    EXPECT_EQ(wallet().Gold(), 750);
    EXPECT_EQ(mold->MoldEmployLv(), 1);
    EXPECT_EQ(Stored("MOLDERMPLOYLV2"), 1);
    EXPECT_EQ(Stored("MOLDEREMPLOYMONEY2"), 300);
    // The mold counts levels from 0 and its panel from 1, so level 1 reads "lv 2". Each level adds
    // 15 percent to the pace.
    EXPECT_EQ(PanelText(mold, "level"), "lv 2");
    EXPECT_EQ(PanelText(mold, "speed"), "Speed:\n115%");
    EXPECT_EQ(ShownLevelModel(mold->lvSum), 1);
    EXPECT_EQ(ShownLevelModel(mold->lvSum2), 1);
    EXPECT_NEAR(mold->GetSpeed(), 0.15f, 1e-6);
    // The burst of the new level, at twice its size, on the station.
    engine::GameObject* fx = mold->gameObject()->Find("levelUp(Clone)");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform().localScale(), glm::vec3(2));
    // One level a visit: stepping off and on again buys the next.
    PlaceAt(kAway);
    EXPECT_FALSE(mold->UIRoot->activeSelf());
    PlaceAt(MoldPad(2));
    Run(1.0f);
    EXPECT_EQ(mold->MoldEmployLv(), 2);
    EXPECT_EQ(wallet().Gold(), 450);
    EXPECT_EQ(PanelText(mold, "speed"), "Speed:\n130%");
    Run(2.0f);
    EXPECT_FALSE(fx->activeInHierarchy()) << "the burst goes back to the pool after 2 s";
}

TEST_F(StationsTest, RoasterTakesWhatThereIsEveryOneAndAHalfSeconds) {
    BootOpen(1, {{"ROASTERMPLOYLV", 2}, {"ROASTEREMPLOYMONEY", 1000}});
    wallet().SetGold(700);
    PlaceAt(kRoasterPad);
    // The first payment falls within these 0.35 s, at some moment t, and later ones at t + 1.5 and
    // t + 3. The runs end at 1.95, 2.95 and 3.55 s, so the second payment meets an empty wallet,
    // the third has not come at 2.95 s and has come at 3.55 s.
    Run(0.35f);
    EXPECT_EQ(wallet().Gold(), 0);
    // The stored price is what is still owed: 1000 - 700 = 300. A part payment is kept in the
    // store and leaves the level alone.
    EXPECT_EQ(Roaster()->RoasterEmployMoney(), 300);
    EXPECT_EQ(Stored("ROASTEREMPLOYMONEY"), 300);
    EXPECT_EQ(PanelText(Roaster(), "level"), "lv 3");
    Run(1.6f);
    EXPECT_EQ(Roaster()->RoasterEmployMoney(), 300) << "an empty wallet pays nothing";
    wallet().SetGold(400);
    Run(1.0f);
    EXPECT_EQ(wallet().Gold(), 400) << "the next tick is 1.5 s after the last";
    Run(0.6f);
    EXPECT_EQ(wallet().Gold(), 100);
    EXPECT_EQ(Roaster()->RoasterEmployLv(), 3);
    EXPECT_NEAR(Roaster()->GetSpeedRate(), 2.4f, 1e-6);
    EXPECT_EQ(ShownLevelModel(Roaster()->lvSum), 3);
    EXPECT_EQ(ShownLevelModel(Roaster()->lvSum2), 3) << "the intake's body grows with it";
}

TEST_F(StationsTest, ProcessStationPaysInGrowingChunksToTheTopLevel) {
    BootOpen(1, {{"PROCSEEERMPLOYLV1", 3}, {"PROCESSEMPLOYMONEY1", 20}});
    game::ProcessControl* process = Process(1);
    // This panel shows the level as it is stored, unlike the mold's and the roaster's, which show
    // one more.
    EXPECT_EQ(PanelText(process, "level"), "lv 3");
    wallet().SetGold(100);
    PlaceAt(ProcessPad(1));
    std::vector<int> paid;
    int gold = wallet().Gold();
    RunUntil(
        [&] {
            // The gold is compared at each check and the difference is noted as one payment. Two
            // payments between checks would appear as a single larger one.
            if (wallet().Gold() != gold) {
                paid.push_back(gold - wallet().Gold());
                gold = wallet().Gold();
            }
            return process->ProcessEmployLv() == 4;
        },
        3.0f);
    // The chunks grow by one, 5 + 6 + 7 = 18, and the last is cut to the 2 still owed of the 20.
    // The wallet therefore ends at 100 - 20 = 80.
    EXPECT_EQ(paid, (std::vector<int>{5, 6, 7, 2}));
    EXPECT_EQ(PanelText(process, "level"), "lv 4");
    EXPECT_TRUE(Badge(process));
    EXPECT_EQ(Stored("PROCSEEERMPLOYLV1"), 4);
    // At the top nothing more is charged, now or after stepping on again.
    PlaceAt(kAway);
    PlaceAt(ProcessPad(1));
    Run(1.0f);
    EXPECT_EQ(wallet().Gold(), 80);
    EXPECT_TRUE(process->UIRoot->activeSelf());
}

TEST_F(StationsTest, StationLevelBeyondTheTopReadsAsTheTop) {
    BootOpen(2, {{"PROCSEEERMPLOYLV2", 9}});
    game::ProcessControl* process = Process(2);
    EXPECT_EQ(process->ProcessEmployLv(), 4);
    EXPECT_TRUE(Badge(process));
    // The stored 9 is read as 4, and the warning is given once however often the level is asked
    // for.
    EXPECT_EQ(WarningsNaming("PROCSEEERMPLOYLV2"), 1);
    wallet().SetGold(100);
    PlaceAt(ProcessPad(2));
    Run(1.0f);
    EXPECT_EQ(wallet().Gold(), 100);
}

TEST_F(StationsTest, RoasterGlowsWhilePiecesPass) {
    BootOpen(1, {{"COCOANUM", 1}});
    EXPECT_FALSE(Roaster()->light->activeSelf());
    // The single stored piece has to travel to the roaster first, so both waits are for a
    // condition with a limit of 10 s and not for a fixed time.
    ASSERT_TRUE(RunUntil([&] { return Roaster()->piecesInside > 0; }, 10.0f));
    EXPECT_TRUE(Roaster()->light->activeSelf());
    EXPECT_TRUE(Roaster()->Smoke->activeSelf());
    ASSERT_TRUE(RunUntil([&] { return Roaster()->piecesInside == 0; }, 10.0f));
    EXPECT_FALSE(Roaster()->light->activeSelf());
}

namespace {

// The order matters: the values are used as indexes into the list of store keys in the test below,
// so a new station needs its key at the same place.
enum class Station { Mold, Roaster, Process, Disintegrator };

struct PaceCase {
    const char* name;
    Station station;
    int level;
    int percent; // the pace the level gives, 0 when it drives nothing
};

// GoogleTest finds this by its argument's namespace and prints the name in messages instead of the
// raw bytes of the struct.
void PrintTo(const PaceCase& c, std::ostream* os) {
    *os << c.name;
}

struct StationPaceTest : StationsTest, ::testing::WithParamInterface<PaceCase> {};

} // namespace

TEST_P(StationPaceTest, PanelShowsThePaceTheLevelReallyGivesOrNoneWhenItGivesNone) {
    const PaceCase& c = GetParam();
    const char* keys[] = {"MOLDERMPLOYLV1", "ROASTERMPLOYLV", "PROCSEEERMPLOYLV1", "DISERMPLOYLV"};
    BootOpen(1, {{keys[static_cast<int>(c.station)], c.level}});
    Frames(2);
    game::UpgradeStation* station = nullptr;
    switch (c.station) {
    case Station::Mold:
        station = Mold(1);
        break;
    case Station::Roaster:
        station = Roaster();
        break;
    case Station::Process:
        station = Process(1);
        break;
    case Station::Disintegrator:
        station = session->engine().FindObjectOfType<game::disintegratorControl>();
        break;
    }
    ASSERT_NE(station, nullptr);
    // Stops here if the level did not arrive under the key chosen above. Otherwise a station left
    // at its starting level would be compared with the wrong pace.
    ASSERT_EQ(station->Level(), c.level);
    // The paces the intake machine and line 1's buffer run at now, in percent.
    const long intake = std::lround(Intake()->speedRate * 100.0f);
    const long buffer = std::lround(Buffer(1)->chocolateSpeednow * 100.0f);
    engine::GameObject* label = station->gameObject()->Find("UIRoot/upgradeUI/bg/speed");
    ASSERT_NE(label, nullptr);
    if (c.percent == 0) {
        EXPECT_FALSE(label->activeSelf()) << "no promise from a level that drives nothing";
        EXPECT_EQ(intake, 100);
        EXPECT_EQ(buffer, 100);
        return;
    }
    // A mold drives the buffer of its line and the roaster drives the intake machine. The other
    // two stations have 0 percent in each case and have returned above.
    const long driven = c.station == Station::Mold ? buffer : intake;
    EXPECT_EQ(driven, c.percent);
    EXPECT_EQ(c.station == Station::Mold ? intake : buffer, 100) << "the other machine is unmoved";
    EXPECT_TRUE(label->activeSelf());
    EXPECT_EQ(PanelText(station, "speed"), "Speed:\n" + std::to_string(driven) + "%");
}

// The mold's pace is 100 + 15 times the level, so level 3 gives 145. The roaster's is 100 + 80
// times the level, so level 4 gives 420. The names end up in the test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, StationPaceTest,
    ::testing::Values(PaceCase{"MoldAtZero", Station::Mold, 0, 100},
                      PaceCase{"MoldAtOne", Station::Mold, 1, 115},
                      PaceCase{"MoldAtThree", Station::Mold, 3, 145},
                      PaceCase{"MoldAtTheTop", Station::Mold, 4, 160},
                      PaceCase{"RoasterAtZero", Station::Roaster, 0, 100},
                      PaceCase{"RoasterAtOne", Station::Roaster, 1, 180},
                      PaceCase{"RoasterAtTheTop", Station::Roaster, 4, 420},
                      PaceCase{"ProcessAtZero", Station::Process, 0, 0},
                      PaceCase{"ProcessAtTwo", Station::Process, 2, 0},
                      PaceCase{"ProcessAtTheTop", Station::Process, 4, 0},
                      PaceCase{"DisintegratorAtOne", Station::Disintegrator, 1, 0},
                      PaceCase{"DisintegratorAtTheTop", Station::Disintegrator, 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });
