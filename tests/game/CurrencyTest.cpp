/*
 * Checks how the wallet loads, saves and announces its balance. The fixture gives the wallet an
 * in-memory store and listens for GoldChange messages, so a test can compare what was written with
 * what was announced. Init has to run before a balance is read or set, because it takes the stored
 * value over. The last test leaves the fixture aside and runs two full sessions on one file to see
 * the balance survive a restart.
 */
#include "support/Session.h"

#include "game/core/LocalSave.h"
#include "game/core/Send.h"
#include "game/core/Singleton.h"
#include "game/currency/CurrencyMgr.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <utility>
#include <vector>

using namespace game;

namespace {

using Change = std::pair<int, int>; // [change, new balance]

struct CurrencyTest : ::testing::Test {
    // LocalSave is handed only a raw pointer to this store, so the fixture owns it for the whole
    // test.
    std::unique_ptr<engine::PrefStore> store = engine::PrefStore::InMemory();
    std::vector<Change> announced;

    void OnGoldChange(MsgPayload payload) {
        // The message carries the change first and the new balance second. A payload of another
        // size ends the handler before GetInt reads from it.
        ASSERT_EQ(payload.size(), 2u);
        announced.emplace_back(payload.GetInt(0), payload.GetInt(1));
    }

    CurrencyTest() {
        // Singletons outlive a single test, so they are reset before the new store is set. The
        // listener is registered before a test body calls Init, so an announcement made by Init
        // would be caught.
        ResetAllSingletons();
        LocalSave::SetStore(store.get());
        Send::RegisterMsg(SendType::GoldChange,
                          BroadcastCallBack::Of(this, &CurrencyTest::OnGoldChange));
    }
    ~CurrencyTest() override {
        // The store member is destroyed only after this body has run, so LocalSave has to let go
        // of its pointer here.
        ResetAllSingletons();
        LocalSave::SetStore(nullptr);
    }

    static CurrencyMgr& Wallet() { return CurrencyMgr::Instance(); }
};

// A write from one balance to another, with the change that must be announced: the true
// difference, held within the range of int.
struct ExtremeCase {
    const char* name;
    int from;
    int to;
    int change;
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the case
// when a test fails.
void PrintTo(const ExtremeCase& c, std::ostream* os) {
    *os << c.from << " -> " << c.to;
}

class CurrencyExtremeTest : public CurrencyTest,
                            public ::testing::WithParamInterface<ExtremeCase> {};

} // namespace

TEST_F(CurrencyTest, InitReadsFiftyFromAnEmptyStoreAndAnnouncesNothing) {
    Wallet().Init();
    EXPECT_EQ(Wallet().Gold(), 50);
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(store->HasKey("Gold")) << "reading the default writes nothing";
}

TEST_F(CurrencyTest, InitReadsTheStoredBalance) {
    store->SetInt("Gold", 345);
    Wallet().Init();
    EXPECT_EQ(Wallet().Gold(), 345);
    EXPECT_TRUE(announced.empty());
}

TEST_F(CurrencyTest, WritingAnnouncesTheChangeAndTheNewBalanceAndStoresIt) {
    Wallet().Init();
    Wallet().SetGold(30);
    EXPECT_EQ(Wallet().Gold(), 30);
    EXPECT_EQ(store->GetInt("Gold", -1), 30);
    // From the default 50 down to 30 is a change of -20; the next write, from 30 to 95, announces
    // +65.
    EXPECT_EQ(announced, (std::vector<Change>{{-20, 30}}));
    Wallet().SetGold(95);
    EXPECT_EQ(store->GetInt("Gold", -1), 95);
    EXPECT_EQ(announced.back(), Change(65, 95));
}

TEST_F(CurrencyTest, WritingTheBalanceItHoldsStillStoresItAndAnnouncesNoChange) {
    Wallet().Init(); // 50 by default, nothing stored yet
    Wallet().SetGold(50);
    EXPECT_EQ(store->GetInt("Gold", -1), 50);
    EXPECT_TRUE(store->HasKey("Gold"));
    Wallet().SetGold(50);
    // Writing the same balance still sends a message each time, with a change of 0, so two writes
    // give two entries.
    EXPECT_EQ(announced, (std::vector<Change>{{0, 50}, {0, 50}}));
}

TEST_F(CurrencyTest, NegativeBalanceIsStoredAndAnnouncedLikeAnyOther) {
    Wallet().Init();
    Wallet().SetGold(-10);
    EXPECT_EQ(store->GetInt("Gold", 0), -10);
    // From 50 to -10 is a change of -60; the balance is not stopped at zero.
    EXPECT_EQ(announced, (std::vector<Change>{{-60, -10}}));
}

// The change of a jump across the whole range does not fit in the balance's 32 bits; it is
// announced as the nearest value that does, so its sign always says which way the balance went.
TEST_P(CurrencyExtremeTest, ChangeKeepsItsSignAcrossTheWholeRange) {
    const ExtremeCase& c = GetParam();
    // The starting balance goes straight into the store, so that Init loads it and only the
    // SetGold below is announced.
    store->SetInt("Gold", c.from);
    Wallet().Init();
    Wallet().SetGold(c.to);
    EXPECT_EQ(store->GetInt("Gold", 0), c.to);
    EXPECT_EQ(announced, (std::vector<Change>{{c.change, c.to}}));
}

// The cases sit on both sides of the limit. From 0 to INT_MAX the difference just fits, while from
// -1 it is one too large and is held at INT_MAX. Downwards, 0 to INT_MIN just fits and 1 to
// INT_MIN is one too far. The last argument names each case, so the names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Range, CurrencyExtremeTest,
    ::testing::Values(ExtremeCase{"LowestToHighest", INT_MIN, INT_MAX, INT_MAX},
                      ExtremeCase{"HighestToLowest", INT_MAX, INT_MIN, INT_MIN},
                      ExtremeCase{"MinusOneToHighest", -1, INT_MAX, INT_MAX},
                      ExtremeCase{"ZeroToHighest", 0, INT_MAX, INT_MAX},
                      ExtremeCase{"ZeroToLowest", 0, INT_MIN, INT_MIN},
                      ExtremeCase{"HighestToMinusOne", INT_MAX, -1, INT_MIN},
                      ExtremeCase{"OneToLowest", 1, INT_MIN, INT_MIN},
                      ExtremeCase{"FiftyToHighest", 50, INT_MAX, INT_MAX - 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CurrencyRestartTest, NextSessionOnTheSameFileShowsTheLastWrittenBalance) {
    testing_support::TempDir dir;
    const auto file = dir / "prefs.sqlite3";
    {
        // The inner scope ends this session before the second one opens the same file.
        auto session = testing_support::StartSession(file);
        ASSERT_NE(session, nullptr);
        session->Step(testing_support::kFrame);
        ASSERT_EQ(CurrencyMgr::Instance().Gold(), 50);
        CurrencyMgr::Instance().SetGold(30);
        session->Step(testing_support::kFrame);
        CurrencyMgr::Instance().SetGold(CurrencyMgr::Instance().Gold() + 52); // income
        session->Step(testing_support::kFrame);
        CurrencyMgr::Instance().SetGold(70); // written after the last frame
    }
    auto session = testing_support::StartSession(file);
    ASSERT_NE(session, nullptr);
    session->Step(testing_support::kFrame);
    // The balance went 50, 30, 82, 70. Seeing 70 and not 82 shows that a write with no frame after
    // it is kept too.
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 70);
    EXPECT_EQ(session->store().GetInt("Gold", -1), 70);
}
