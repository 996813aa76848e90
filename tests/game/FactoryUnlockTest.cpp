/*
 * Plays the opening of the factory and the buying of its lines in a running world, then compares
 * the scene, the player's gold and the stored values. A test boots from chosen stored values, puts
 * the player on a pad, lets time run and reads the outcome. Listening for the level message starts
 * after booting, so the count covers just the purchase under test. The parameterized part at the
 * end boots from damaged values and checks what they are read as, and that buying still works from
 * there.
 */
#include "support/FactoryWorld.h"

#include "game/core/Send.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/FactoryLockTriggerNormal.h"
#include "game/harvest/GardenMgr.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"

#include "engine/ui/UI.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Counts the level messages and checks that each arrives without a payload.
struct Heard {
    int factoryLv = 0;
    void OnFactoryLv(game::MsgPayload p) {
        EXPECT_EQ(p.size(), 0u);
        ++factoryLv;
    }
};

struct FactoryUnlockTest : FactoryWorld {
    Heard heard;
    // Call it once the world is booted and just before the step to be counted, so that earlier
    // level changes are left out.
    void Listen() {
        game::Send::RegisterMsg(game::SendType::FactoryLvChange,
                                game::BroadcastCallBack::Of(&heard, &Heard::OnFactoryLv));
    }
    // The callback points into this object, so it has to be taken back before heard is destroyed.
    // This body runs before the members and the base fixture are torn down. It also runs for tests
    // that did not call Listen.
    ~FactoryUnlockTest() override {
        if (session)
            game::Send::UnregisterMsg(game::SendType::FactoryLvChange,
                                      game::BroadcastCallBack::Of(&heard, &Heard::OnFactoryLv));
    }
    std::string PadLabel(int k) {
        auto* pad =
            Line(k)->gameObject()->Find("lockPad")->GetComponent<game::FactoryLockTriggerNormal>();
        // An empty string means that the pad has no text attached, which differs from a price of
        // "0".
        return pad->text ? pad->text->text : "";
    }
    void ExpectLinesShown(int shown) {
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(Line(k)->gameObject()->activeSelf(), k <= shown) << "line " << k;
    }
    void ExpectLinesUnlocked(int unlocked) {
        for (int k = 1; k <= 5; ++k) {
            if (!Line(k)->gameObject()->activeInHierarchy())
                continue;
            EXPECT_EQ(Line(k)->isLock(), k > unlocked) << "line " << k;
            EXPECT_EQ(Line(k)->UnlockMachine->activeSelf(), k <= unlocked) << "line " << k;
            EXPECT_EQ(Line(k)->LockMachine->activeSelf(), k > unlocked) << "line " << k;
        }
    }
};

} // namespace

TEST_F(FactoryUnlockTest, FactoryAppearsWithTheFirstTreeAndItsFreePadOpensLineOne) {
    Boot();
    EXPECT_FALSE(factory().Factory->activeSelf()) << "no tree bought yet";
    // The first garden level is what brings the factory into view; the lines stay hidden until the
    // intake's pad is used.
    game::GardenMgr::Instance().SetGardenLv(1);
    EXPECT_TRUE(factory().Factory->activeSelf());
    ExpectLinesShown(0);
    Frames(2);
    auto* label =
        factory().Factory->Find("flowLine/0/lockPad/Unlock/num")->GetComponent<engine::Text>();
    EXPECT_EQ(label->text, "0") << "the intake pad is free";
    EXPECT_EQ(Intake()->machineCondition, game::MachineCondition::Lock);

    Listen();
    PlaceAt(kIntakePad);
    // The pad acts a quarter second after the player steps on, and everything it changes is
    // stored in that same frame.
    ASSERT_TRUE(RunUntil([&] { return Stored("FACTORYLV") == 1; }, 1.0f));
    EXPECT_EQ(Stored("ISLOCK1"), 0);
    EXPECT_EQ(Stored("FACTORYLOCKMONEY"), 1000);
    EXPECT_EQ(Stored("CHOCOLATENUM1"), 0) << "kind 1 opens in the market";
    EXPECT_EQ(Stored("LOCKPORTERNUM"), 1) << "one more porter slot";
    EXPECT_EQ(game::BattleWindow::Instance()->LockPorterNum(), 1);
    EXPECT_EQ(heard.factoryLv, 1);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 50) << "no gold is taken";

    Run(1.5f); // the machine unpacks
    // Two lines are shown at level 1, the open one and the next one for sale.
    ExpectLinesShown(2);
    ExpectLinesUnlocked(1);
    EXPECT_TRUE(Line(2)->LockPad->activeSelf()) << "line 2 shows its pad";
    EXPECT_EQ(PadLabel(2), "1000");
    EXPECT_NE(Intake()->machineCondition, game::MachineCondition::Lock);
    EXPECT_FALSE(factory().Factory->Find("flowLine/0/lockPad")->activeSelf());
}

TEST_F(FactoryUnlockTest, IntakePadDoesNothingOnceTheFactoryIsOpen) {
    Boot({{"GARDENLV", 1}});
    Listen();
    PlaceAt(kIntakePad);
    // Half a second is longer than the pad's quarter second delay, so the factory is open but its
    // machine is still unpacking.
    Run(0.5f);
    ASSERT_EQ(factory().FactoryLv(), 1);
    // Off and straight back on while the machine still unpacks.
    PlaceAt(kAway);
    PlaceAt(kIntakePad);
    Run(2.0f);
    EXPECT_EQ(factory().FactoryLv(), 1);
    EXPECT_EQ(Stored("FACTORYLV"), 1);
    EXPECT_EQ(Stored("LOCKPORTERNUM"), 1);
    // One message in total: stepping onto the pad again neither raised the level nor announced it.
    EXPECT_EQ(heard.factoryLv, 1);
}

TEST_F(FactoryUnlockTest, LinePadKeepsWhatIsOwedAndBuysTheLineWhenPaidInFull) {
    BootOpen(1);
    Run(0.5f);
    game::CurrencyMgr::Instance().SetGold(600);
    PlaceAt(LinePad(2));
    Run(1.0f);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 0);
    EXPECT_EQ(Stored("FACTORYLOCKMONEY"), 400);
    EXPECT_EQ(PadLabel(2), "400");
    EXPECT_TRUE(Line(2)->isLock());

    PlaceAt(kAway);
    // More than the 400 still owed: the pad takes 400, leaves 100 and opens the line.
    game::CurrencyMgr::Instance().SetGold(500);
    Listen();
    PlaceAt(LinePad(2));
    Run(1.0f);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 100);
    EXPECT_EQ(factory().FactoryLv(), 2);
    EXPECT_EQ(Stored("FACTORYLV"), 2);
    EXPECT_EQ(Stored("ISLOCK2"), 0);
    EXPECT_EQ(Stored("FACTORYLOCKMONEY"), 1500) << "line 3's price";
    EXPECT_EQ(Stored("LOCKPORTERNUM"), 1) << "line 2's porter slot (line 1's came with the store)";
    EXPECT_EQ(heard.factoryLv, 1);
    Run(1.5f);
    ExpectLinesShown(3);
    ExpectLinesUnlocked(2);
    EXPECT_EQ(PadLabel(3), "1500");

    // The bought line's pad takes nothing more.
    game::CurrencyMgr::Instance().SetGold(5000);
    PlaceAt(LinePad(2));
    Run(1.0f);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 5000);
}

TEST_F(FactoryUnlockTest, OnlyThePlayersBodyWorksALinePad) {
    BootOpen(1);
    game::CurrencyMgr::Instance().SetGold(2000);
    // A farmer crossing the pad carries the player's tag on the workers' layer: it starts
    // nothing, and its leaving does not stop the player's payment.
    auto* farmer = Worker<StandInFarmer>("Player", LinePad(2));
    Run(1.0f);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 2000);
    // With no gold the player can stand on the pad without buying. The farmer then leaves, and the
    // gold arrives after that, so the purchase succeeds only if the player's own stay on the pad
    // is still counted.
    game::CurrencyMgr::Instance().SetGold(0);
    PlaceAt(LinePad(2));
    Run(0.5f);
    farmer->gameObject()->transform().SetPosition(kAway);
    Run(0.5f);
    game::CurrencyMgr::Instance().SetGold(1000);
    Run(0.5f);
    EXPECT_EQ(factory().FactoryLv(), 2);
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 0);
}

TEST_F(FactoryUnlockTest, RestartShowsEveryBoughtLineAndTheNextWithWhatIsStillOwed) {
    // Three bought lines and 1200 still owed on the fourth. The three stored porter slots must
    // come back unchanged.
    BootOpen(3, {{"FACTORYLOCKMONEY", 1200}, {"LOCKPORTERNUM", 3}});
    ExpectLinesShown(4);
    ExpectLinesUnlocked(3);
    EXPECT_EQ(Stored("LOCKPORTERNUM"), 3) << "reading a line's state grants no slot";
    Run(1.0f);
    EXPECT_EQ(PadLabel(4), "1200");
    EXPECT_FALSE(Line(3)->LockPad->activeSelf());
    EXPECT_EQ(factory().GetChococlatePos(2),
              Line(2)->gameObject()->Find("UnlockMachine/productionDisplay/Display/signC"));
    // There are five lines, so asking for a sixth gives null.
    EXPECT_EQ(factory().GetChococlatePos(6), nullptr);
    // Junctions: the last unlocked line bends the main belt, the others let it through.
    auto bend = [&](int k) { return Part(k, "head/corner1/mech_corner_1")->activeSelf(); };
    EXPECT_FALSE(bend(2));
    EXPECT_TRUE(bend(3));
}

TEST_F(FactoryUnlockTest, BuyingALineSwapsTheJunctionsAtOnce) {
    BootOpen(2);
    auto bend = [&](int k) { return Part(k, "head/corner1/mech_corner_1")->activeSelf(); };
    auto tee = [&](int k) { return Part(k, "head/corner1/mech_corner_2")->activeSelf(); };
    ASSERT_TRUE(bend(2));
    game::CurrencyMgr::Instance().SetGold(1500);
    PlaceAt(LinePad(3));
    ASSERT_TRUE(RunUntil([&] { return factory().FactoryLv() == 3; }, 1.0f));
    EXPECT_TRUE(tee(2)) << "the main belt now runs on past line 2";
    EXPECT_FALSE(bend(2));
    Run(1.5f); // line 3's machines are in place once its unlock has played
    EXPECT_TRUE(bend(3));
    EXPECT_FALSE(tee(3));
}

namespace {

// One damaged store and how it must be read. A factoryLv of -1 means that the factory is not open
// yet, and cocoa is the highest amount the intake may show shortly after booting.
struct BadStore {
    const char* what;
    std::vector<std::pair<std::string, int>> stored;
    int factoryLv;
    int unlockedLines;
    int cocoa;
    const char* warnedKey;
};

struct FactoryBadStoreTest : FactoryUnlockTest, ::testing::WithParamInterface<BadStore> {};

} // namespace

TEST_P(FactoryBadStoreTest, DamagedValueIsReadAsASoundOneWithAWarningNamingItsKey) {
    const BadStore& c = GetParam();
    // The garden level is stored first in each case, because the factory does not appear without
    // it.
    std::vector<std::pair<std::string, int>> stored = {{"GARDENLV", 1}};
    stored.insert(stored.end(), c.stored.begin(), c.stored.end());
    Boot(stored);
    Run(0.1f);
    EXPECT_EQ(factory().FactoryLv(), c.factoryLv);
    // The machine may have ground its first unit since.
    EXPECT_LE(Intake()->cocoaNum(), c.cocoa);
    // With 100 expected, 99 or 100 passes, which allows for the one unit ground in the first tenth
    // of a second.
    EXPECT_GE(Intake()->cocoaNum(), c.cocoa - 1);
    for (int k = 1; k <= 5; ++k) {
        if (Line(k)->gameObject()->activeInHierarchy()) {
            EXPECT_EQ(Line(k)->isLock(), k > c.unlockedLines) << "line " << k;
        }
    }
    // Exactly one warning: a missing one and a repeated one both fail.
    EXPECT_EQ(WarningsNaming(c.warnedKey), 1);
    // And play goes on from there: the intake pad or the next line's pad still works.
    if (c.factoryLv == 5)
        return;
    game::CurrencyMgr::Instance().SetGold(100000);
    PlaceAt(c.factoryLv < 0 ? kIntakePad : LinePad(c.factoryLv + 1));
    Run(1.0f);
    EXPECT_EQ(factory().FactoryLv(), c.factoryLv < 0 ? 1 : c.factoryLv + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, FactoryBadStoreTest,
    ::testing::Values(BadStore{"level0", {{"FACTORYLV", 0}}, -1, 0, 0, "FACTORYLV"},
                      BadStore{"level7",
                               {{"FACTORYLV", 7},
                                {"ISLOCK1", 0},
                                {"ISLOCK2", 0},
                                {"ISLOCK3", 0},
                                {"ISLOCK4", 0},
                                {"ISLOCK5", 0}},
                               5,
                               5,
                               0,
                               "FACTORYLV"},
                      BadStore{"levelMinus5", {{"FACTORYLV", -5}}, -1, 0, 0, "FACTORYLV"},
                      BadStore{"cocoaBelowZero",
                               {{"FACTORYLV", 1}, {"ISLOCK1", 0}, {"COCOANUM", -3}},
                               1,
                               1,
                               0,
                               "COCOANUM"},
                      BadStore{"cocoaAboveStore",
                               {{"FACTORYLV", 1}, {"ISLOCK1", 0}, {"COCOANUM", 1000}},
                               1,
                               1,
                               100,
                               "COCOANUM"},
                      BadStore{"lineUnlockedBeyondLevel",
                               {{"FACTORYLV", 1}, {"ISLOCK1", 0}, {"ISLOCK2", 0}},
                               1,
                               1,
                               0,
                               "ISLOCK2"},
                      BadStore{"firstLineLeftLocked", {{"FACTORYLV", 1}}, 1, 1, 0, "ISLOCK1"},
                      BadStore{"owedAboveThePrice",
                               {{"FACTORYLV", 1}, {"ISLOCK1", 0}, {"FACTORYLOCKMONEY", 99999}},
                               1,
                               1,
                               0,
                               "FACTORYLOCKMONEY"}),
    [](const auto& info) { return std::string(info.param.what); });
