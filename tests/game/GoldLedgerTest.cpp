/*
 * Runs short stretches of play and checks that the gold ledger accounts for the wallet: opening
 * gold plus everything earned minus everything spent must equal the gold held. Boot starts a
 * session, BuyTree0 makes a real purchase by standing on a pad, and ExpectBalanced compares both
 * sides. Each test calls Boot first, because the wallet, the ledger and the player are reached
 * through managers of the running session.
 */
#include "support/Session.h"
#include "support/TempDir.h"

#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/world/PlayerMgr.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

using game::CurrencyMgr;
using game::GoldLedger;
using game::LocalSave;
using testing_support::kFrame;
using testing_support::StartSession;

namespace {

// Tree 0's pad (price 5 in a new game) is the quickest purchase there is.
const glm::vec3 kOnTree0Pad{-4.5f, 0.0f, -14.75f};

struct GoldLedgerTest : ::testing::Test {
    testing_support::TempDir dir;
    std::unique_ptr<app::GameSession> session;

    // The old session is torn down before the next one starts, so two never exist together. Stored
    // values go in after the start but before the first frame, which is why the ledger can open
    // with them. With onDisk, the file stays in dir between calls, so a second Boot acts as a
    // restart.
    void Boot(const std::map<std::string, int>& stored = {}, bool onDisk = false) {
        session.reset();
        session = StartSession(onDisk ? dir / "prefs.sqlite3" : std::filesystem::path());
        for (const auto& [key, value] : stored)
            LocalSave::SetInt(key, value);
        Run(2 * kFrame);
    }
    void Run(float seconds) {
        // Adding 0.5 rounds to the nearest frame: 0.5 seconds gives 30.5, cut to 30 steps.
        for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5f); ++f)
            session->Step(kFrame);
    }
    GoldLedger& ledger() { return CurrencyMgr::Instance().ledger; }
    void BuyTree0() {
        game::PlayerMgr::Instance().Player->transform().SetPosition(kOnTree0Pad);
        Run(0.5f);
        ASSERT_TRUE(game::GardenMgr::Instance().cocoaControls[0]->isUnlock);
    }
    void ExpectBalanced() {
        EXPECT_EQ(ledger().Expected(), CurrencyMgr::Instance().Gold())
            << "opening " << ledger().opening() << " + earned "
            << ledger().Total(GoldLedger::Side::Earned) << " - spent "
            << ledger().Total(GoldLedger::Side::Spent);
    }
};

} // namespace

TEST_F(GoldLedgerTest, NewGameOpensAtFiftyAndFilesEveryPaymentByPadAndCounter) {
    Boot();
    EXPECT_EQ(ledger().opening(), 50);
    EXPECT_EQ(LocalSave::GetInt(GoldLedger::OPENING, -1), 50);
    BuyTree0();
    CurrencyMgr::Instance().Earn(30, ledger().Earning("counter0"));
    // 50 at the start, minus 5 for the tree, plus 30 earned.
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 75);
    EXPECT_EQ(LocalSave::GetInt("ledger.spent.cocoaControl", -1), 5);
    EXPECT_EQ(LocalSave::GetInt("ledger.earned.counter0", -1), 30);
    ExpectBalanced();

    const nlohmann::json dump = session->Dump()["managers"]["CurrencyMgr"]["ledger"];
    EXPECT_EQ(dump["earned"]["counter0"], 30);
    EXPECT_EQ(dump["spent"]["cocoaControl"], 5);
    EXPECT_EQ(dump["earnedTotal"], 30);
    EXPECT_EQ(dump["spentTotal"], 5);
    EXPECT_EQ(dump["balanced"], true);
    // In a first run, the run's total and the lifetime total are the same.
    EXPECT_EQ(dump["run"]["spentTotal"], 5);
}

TEST_F(GoldLedgerTest, StoreFromBeforeTheLedgerOpensItWithTheWalletAsItStands) {
    Boot({{"Gold", 300}, {"GARDENLV", 2}, {"LOCKMONEY", 100}});
    EXPECT_EQ(ledger().opening(), 300);
    ExpectBalanced();
}

TEST_F(GoldLedgerTest, TotalsSurviveARestartAndStillAccountForTheWallet) {
    Boot({}, true);
    BuyTree0();
    CurrencyMgr::Instance().Earn(120, ledger().Earning("counter1"));
    Run(kFrame); // the frame that writes them ends
    Boot({}, true);
    EXPECT_EQ(ledger().opening(), 50);
    EXPECT_EQ(ledger().Total(GoldLedger::Side::Spent), 5);
    EXPECT_EQ(ledger().Total(GoldLedger::Side::Earned), 120);
    EXPECT_EQ(ledger().Total(GoldLedger::Side::Earned, true), 0) << "nothing earned this run yet";
    // 50 - 5 + 120, carried over from the first session.
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 165);
    ExpectBalanced();
}

TEST_F(GoldLedgerTest, SpendingTakesAtMostTheWallet) {
    Boot();
    CurrencyMgr& wallet = CurrencyMgr::Instance();
    wallet.Spend(80, ledger().Spending("test"));
    EXPECT_EQ(wallet.Gold(), 0);
    // Only the 50 actually taken is filed, not the 80 asked for; filing 80 would leave the ledger
    // at -30 against an empty wallet.
    EXPECT_EQ(ledger().Spending("test").lifetime, 50);
    ExpectBalanced();
}
