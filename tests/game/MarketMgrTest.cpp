/*
 * Boots a market from a map of stored integers, then buys shelves and counters through MarketMgr
 * and compares its live state, the pads on show and the keys written back. Per kind, a count of -1
 * means closed, 0 means open with nothing bought, and a higher number is the shelves bought. Kinds
 * count from 1 in key names and in the fixture's helpers, but from 0 in ChangeChocolateNum and the
 * arrays, so many lines convert between the two. Booting has to come first in each test, as the
 * stored values are its input and the shelves are looked up afterwards.
 */
#include "support/MarketSession.h"

#include "game/core/LocalSave.h"
#include "game/ui/BattleWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using game::DisplayGoodsCondition;
using game::LocalSave;
using game::MarketMgr;
using testing_support::MarketSession;

namespace {

struct MarketMgrTest : MarketSession {
    // Shelf conditions of one kind, in shelf order.
    std::vector<DisplayGoodsCondition> Conditions(int kind) {
        // `kind` counts from 1, so kind 1 reads entry 0. Passing 0 would wrap round to a huge
        // index.
        std::vector<DisplayGoodsCondition> out;
        for (auto* shelf : market().nowShelfs[static_cast<size_t>(kind - 1)].displayGoodsControls)
            out.push_back(shelf->displayGoodsCondition);
        return out;
    }
    // Gives -99 for a key that is not stored, so expecting -99 asserts absence. -1 would not do,
    // as it is the count of a closed kind.
    int Key(const std::string& key) { return LocalSave::GetInt(key, -99); }
};

} // namespace

TEST_F(MarketMgrTest, FreshStoreHasEveryKindClosedAndNothingToBuy) {
    Boot();
    EXPECT_EQ(market().chocolateNum(), (std::array<int, 5>{-1, -1, -1, -1, -1}));
    EXPECT_EQ(market().counterLv(), -1);
    EXPECT_EQ(market().ReturnDisplayChocolateNum(), 0);
    // With no kind open there is nothing to ask for, which is reported as -1 and not as kind 0.
    EXPECT_EQ(market().DisplayChocolateNeedNum(), -1);
    EXPECT_EQ(market().GetChechOutPos(nullptr), nullptr);
    ASSERT_EQ(market().displayGoodsControls.size(), 16u) << "6 + 4 + 3 + 2 + 1 shelves";
    for (auto* shelf : market().displayGoodsControls) {
        // None differs from Lock: a locked shelf shows its sign for sale, while one in None shows
        // neither sign nor model.
        EXPECT_EQ(shelf->displayGoodsCondition, DisplayGoodsCondition::None);
        EXPECT_FALSE(shelf->Sign->activeSelf());
        EXPECT_FALSE(shelf->Model->activeSelf());
    }
    EXPECT_FALSE(Counter(0)->Lock->activeSelf());
    EXPECT_FALSE(Counter(0)->UnLock->activeSelf());
}

TEST_F(MarketMgrTest, OpeningKindOneShowsItsFreeFirstShelfAndTheFirstCounterPad) {
    Boot();
    // The count goes from -1 to 0, which opens the kind without buying a shelf.
    market().ChangeChocolateNum(0, market().chocolateNum()[0] + 1);
    EXPECT_EQ(Key("CHOCOLATENUM1"), 0);
    // The fallback is 0 here, unlike in Key, so a missing entry and a stored 0 both count as free.
    EXPECT_EQ(LocalSave::GetInt("CHOCOLATEMONEY1", 0), 0);
    EXPECT_EQ(Key("COUNTERLV"), 0);
    EXPECT_EQ(Key("COUNTERMONEY"), 0);
    EXPECT_EQ(Key("LOCKSELLERNUM"), -99) << "the counter's pad opens no seller slot";
    EXPECT_EQ(Conditions(1)[0], DisplayGoodsCondition::Lock);
    EXPECT_EQ(Conditions(1)[1], DisplayGoodsCondition::None);
    EXPECT_TRUE(Shelf(1, 0)->Sign->activeSelf());
    EXPECT_EQ(Counter(0)->counterCondition, game::CounterCondition::Lock);
    EXPECT_TRUE(Counter(0)->Lock->activeSelf());
    EXPECT_EQ(Conditions(2)[0], DisplayGoodsCondition::None) << "kind 2 opens with kind 1's shelf";
}

// One shelf purchase of `kind` (0-based `bh`) from a store with the given counts.
struct Purchase {
    const char* name;
    std::map<std::string, int> stored;
    int bh;
    int value;
    std::map<std::string, int> expected;
};

class MarketProgressionTest : public MarketMgrTest,
                              public ::testing::WithParamInterface<Purchase> {};

// `value` is the new total of shelves, not an increment. Only the keys listed in `expected` are
// compared, so a row says nothing about the others.
TEST_P(MarketProgressionTest, ShelfPurchasePricesTheNextPadAndOpensTheNextKind) {
    const Purchase& p = GetParam();
    Boot(p.stored);
    market().ChangeChocolateNum(p.bh, p.value);
    for (const auto& [key, value] : p.expected)
        EXPECT_EQ(Key(key), value) << key;
}

// In the first row kind 1 goes from 0 to 1: its next shelf costs 80, and kind 2 opens at 0 with a
// price of 500. In the second, kind 4 is already open and stays at 0. Kind 5 has one shelf and no
// kind after it, yet a price of 280 is still stored. The last row asks for a seventh shelf of six,
// and both count and price stay put.
INSTANTIATE_TEST_SUITE_P(
    Table, MarketProgressionTest,
    ::testing::Values(
        Purchase{"KindOneFirstShelf",
                 {{"CHOCOLATENUM1", 0}, {"COUNTERLV", 0}},
                 0,
                 1,
                 {{"CHOCOLATENUM1", 1},
                  {"CHOCOLATENUM2", 0},
                  {"CHOCOLATEMONEY1", 80},
                  {"CHOCOLATEMONEY2", 500}}},
        Purchase{"KindThreeSecondShelf",
                 {{"CHOCOLATENUM1", 1},
                  {"CHOCOLATENUM2", 1},
                  {"CHOCOLATENUM3", 1},
                  {"CHOCOLATENUM4", 0}},
                 2,
                 2,
                 {{"CHOCOLATENUM3", 2}, {"CHOCOLATEMONEY3", 330}, {"CHOCOLATENUM4", 0}}},
        Purchase{"KindFiveOnlyShelfOpensNothing",
                 {{"CHOCOLATENUM1", 1},
                  {"CHOCOLATENUM2", 1},
                  {"CHOCOLATENUM3", 1},
                  {"CHOCOLATENUM4", 1},
                  {"CHOCOLATENUM5", 0}},
                 4,
                 1,
                 {{"CHOCOLATENUM5", 1}, {"CHOCOLATEMONEY5", 280}}},
        Purchase{"SeventhKindOneShelfIsRefused",
                 {{"CHOCOLATENUM1", 6}, {"CHOCOLATEMONEY1", 330}, {"CHOCOLATENUM2", 0}},
                 0,
                 7,
                 {{"CHOCOLATENUM1", 6}, {"CHOCOLATEMONEY1", 330}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarketMgrTest, SixthShelfShowsTheSecondCounterPad) {
    BootMarket(5, 1);
    EXPECT_EQ(market().ReturnDisplayChocolateNum(), 5);
    // Condition and visibility are separate: the second counter is already in Lock, but its pad
    // object stays inactive until the sixth shelf is bought.
    EXPECT_EQ(Counter(1)->counterCondition, game::CounterCondition::Lock);
    EXPECT_FALSE(Counter(1)->Lock->activeSelf()) << "hidden while five shelves are bought";
    market().ChangeChocolateNum(0, 6);
    EXPECT_TRUE(Counter(1)->Lock->activeSelf());
}

// Two counters exist, so 2 is the highest level. Both the live value and the stored key are
// checked, since a refused call must leave neither ahead of the other.
TEST_F(MarketMgrTest, CounterLevelAboveTwoChangesNothing) {
    BootMarket(1, 2);
    market().SetcounterLv(3);
    EXPECT_EQ(market().counterLv(), 2);
    EXPECT_EQ(Key("COUNTERLV"), 2);
}

// Each level prices the next pad and opens one seller slot: level 1 gives 1000 and one slot, level
// 2 gives 2000 and two slots.
TEST_F(MarketMgrTest, BuyingCountersPricesTheNextAndOpensSellerSlots) {
    BootMarket(1, 0);
    market().SetcounterLv(1);
    EXPECT_EQ(market().counterMoney(), 1000);
    EXPECT_EQ(Key("LOCKSELLERNUM"), 1);
    ASSERT_NE(game::BattleWindow::Instance(), nullptr);
    // The window reports a slot count too, and it has to agree with the key just checked.
    EXPECT_EQ(game::BattleWindow::Instance()->LockSellerNum(), 1);
    market().SetcounterLv(2);
    EXPECT_EQ(Key("COUNTERMONEY"), 2000);
    EXPECT_EQ(Key("LOCKSELLERNUM"), 2);
}

// Stock per kind (-1: no bought shelf) and the kind a new customer asks for.
struct Need {
    const char* name;
    std::array<int, 5> stock;
    int kind;
};

class NeedTest : public MarketMgrTest, public ::testing::WithParamInterface<Need> {};

TEST_P(NeedTest, NewCustomersAskForTheOpenKindWithTheMostStock) {
    const Need& n = GetParam();
    std::map<std::string, int> stored;
    int open = 0;
    // The comma joins both assignments under the `if`. Afterwards `open` is the highest kind with
    // a bought shelf; for stocks 3, 3, -1, -1, -1 it is 2.
    for (int k = 1; k <= 5; ++k)
        if (n.stock[static_cast<size_t>(k - 1)] >= 0)
            stored["CHOCOLATENUM" + std::to_string(k)] = 1, open = k;
    // The kind after the last bought one is stored as open, as the progression would leave it.
    // With all five bought there is no sixth key to write.
    if (open < 5)
        stored["CHOCOLATENUM" + std::to_string(open + 1)] = 0; // open, but nothing bought
    Boot(stored);
    // Pieces can be put on a shelf only once the market is booted. Kinds with a stock of 0 keep
    // their bought but empty shelf.
    for (int k = 1; k <= 5; ++k)
        if (n.stock[static_cast<size_t>(k - 1)] > 0)
            Stock(k, 0, n.stock[static_cast<size_t>(k - 1)]);
    EXPECT_EQ(market().DisplayChocolateNeedNum(), n.kind);
}

// Ties do not all fall the same way: 3 and 3 gives kind 2, while five empty kinds give kind 1.
// Kind 1 alone gives -1 even with 4 pieces in stock.
INSTANTIATE_TEST_SUITE_P(Table, NeedTest,
                         ::testing::Values(Need{"TwoKindsEqual", {3, 3, -1, -1, -1}, 2},
                                           Need{"TwoKindsEmpty", {0, 0, -1, -1, -1}, 2},
                                           Need{"MoreOfKindOne", {5, 2, -1, -1, -1}, 1},
                                           Need{"AllFiveEmpty", {0, 0, 0, 0, 0}, 1},
                                           Need{"OnlyKindOne", {4, -1, -1, -1, -1}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Being open is enough, a bought shelf is not required: kind 2 has a count of 0 and still answers
// for itself and for the closed kind 3.
TEST_F(MarketMgrTest, DisplayZeroIsTheFirstShelfOfTheHighestOpenKindNotAbove) {
    Boot({{"CHOCOLATENUM1", 1}, {"CHOCOLATENUM2", 0}});
    EXPECT_EQ(market().GetDisplayZero(1), Shelf(1, 0)->gameObject());
    EXPECT_EQ(market().GetDisplayZero(3), Shelf(2, 0)->gameObject()) << "kind 3 closed";
    EXPECT_EQ(market().GetDisplayZero(2), Shelf(2, 0)->gameObject());
}

TEST_F(MarketMgrTest, StandPointQueriesPickOnlyTheirCandidates) {
    BootMarket(3, 1);
    Stock(1, 1, 2);
    // Repeated because a query may choose among several candidates; a single call could hit a
    // permitted shelf by luck.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(market().GetChocolateBh2GoodsPos(1), Shelf(1, 1)->CustomerPos)
            << "only the second shelf has stock";
        engine::GameObject* bought = market().GetChocolateBh2GoodsPosNull(1);
        // Unlike the query above, this one may also name the bought shelves without stock, so all
        // three are accepted.
        EXPECT_TRUE(bought == Shelf(1, 0)->CustomerPos || bought == Shelf(1, 1)->CustomerPos ||
                    bought == Shelf(1, 2)->CustomerPos);
        EXPECT_NE(market().GetDisplayPos(1), Shelf(1, 3)->CustomerPos)
            << "a porter is never sent to a shelf that is not bought";
    }
    EXPECT_EQ(market().GetChocolateBh2GoodsPos(2), nullptr);
}

// A damaged store: each value out of range is read as the nearest sound one, with one warning
// naming its key, and the market can be played on.
TEST_F(MarketMgrTest, StoredValuesOutOfRangeAreReadSoundlyWithAWarningEach) {
    Boot({{"CHOCOLATENUM1", 9},
          {"CHOCOLATEMONEY1", -5},
          {"CHOCOLATENUM2", 0},
          {"CHOCOLATEMONEY2", 100000},
          {"COUNTERLV", 7},
          {"COUNTERMONEY", -40}});
    EXPECT_EQ(market().chocolateNum()[0], 6);
    // The price follows the mended count of 6, not the stored 9. An amount out of range becomes
    // the full price, so neither -5 nor -40 turns into a free purchase.
    EXPECT_EQ(market().chocolateMoney()[0], MarketMgr::ShelfPrice(1, 6));
    EXPECT_EQ(market().chocolateMoney()[1], 500);
    EXPECT_EQ(market().counterLv(), 2);
    EXPECT_EQ(market().counterMoney(), 2000);
    for (const char* key : {"\"CHOCOLATENUM1\"", "\"CHOCOLATEMONEY1\"", "\"CHOCOLATEMONEY2\"",
                            "\"COUNTERLV\"", "\"COUNTERMONEY\""}) {
        // Exactly one line per damaged key is wanted. CHOCOLATENUM2 is left out of the list
        // because its 0 is a sound value.
        int warnings = 0;
        for (const std::string& line : log.Texts())
            warnings += line.find(key) != std::string::npos;
        EXPECT_EQ(warnings, 1) << key;
    }
    EXPECT_EQ(market().ReturnDisplayChocolateNum(), 6);
    EXPECT_TRUE(Shelf(2, 0)->Sign->activeSelf()) << "kind 2's first pad can still be bought";
}

// `num` and `counterLv` are the state expected after booting; `warnedKey` is the one key that had
// to be mended, written without quotation marks.
struct Mended {
    const char* name;
    std::map<std::string, int> stored;
    std::array<int, 5> num;
    int counterLv;
    const char* warnedKey;
};

void PrintTo(const Mended& m, std::ostream* os) {
    *os << m.name;
}

class MendedStoreTest : public MarketMgrTest, public ::testing::WithParamInterface<Mended> {};

// A store whose keys are each in range but contradict each other (a kind with bought shelves
// whose next kind never opened, a market without the first counter's pad) would leave the
// player stuck for good; it is read as the nearest state the progression can reach.
TEST_P(MendedStoreTest, ContradictoryKeysAreReadAsAReachableStateWithOneWarning) {
    Boot(GetParam().stored);
    EXPECT_EQ(market().chocolateNum(), GetParam().num);
    EXPECT_EQ(market().counterLv(), GetParam().counterLv);
    // A kind that is open with nothing bought must be buyable, whether it was mended or stored so:
    // its price is that of the first shelf and the pad is on show.
    for (int k = 1; k <= 5; ++k)
        if (GetParam().num[static_cast<size_t>(k - 1)] == 0) {
            EXPECT_EQ(market().chocolateMoney()[static_cast<size_t>(k - 1)],
                      MarketMgr::ShelfPrice(k, 0));
            EXPECT_TRUE(Shelf(k, 0)->Sign->activeSelf()) << "kind " << k << "'s first pad shows";
        }
    int warnings = 0;
    for (const std::string& line : log.Texts())
        warnings += line.find(GetParam().warnedKey) != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // Reads the store again, so the mended value must have been written back and not merely used
    // in memory. A reopened kind is stored as 0. Wrapping the literal in std::string compares the
    // text, not the two pointers.
    EXPECT_EQ(Key(GetParam().warnedKey),
              GetParam().warnedKey == std::string("COUNTERLV") ? GetParam().counterLv : 0)
        << "kept mended";
}

// In the first row kind 1 has six shelves but kind 2 has no key, so kind 2 is read as 0 and kinds
// 3 to 5 stay closed. In the second, two shelves of kind 3 reopen kind 4 but not kind 5. In the
// last, an open kind 1 without a counter key gives counter level 0.
INSTANTIATE_TEST_SUITE_P(
    Stores, MendedStoreTest,
    ::testing::Values(
        Mended{"KindOneFullKindTwoClosed",
               {{"CHOCOLATENUM1", 6}, {"COUNTERLV", 1}},
               {6, 0, -1, -1, -1},
               1,
               "CHOCOLATENUM2"},
        Mended{"KindThreeBoughtKindFourClosed",
               {{"CHOCOLATENUM1", 1}, {"CHOCOLATENUM2", 1}, {"CHOCOLATENUM3", 2}, {"COUNTERLV", 1}},
               {1, 1, 2, 0, -1},
               1,
               "CHOCOLATENUM4"},
        Mended{"OpenMarketWithoutCounterPad",
               {{"CHOCOLATENUM1", 0}},
               {0, -1, -1, -1, -1},
               0,
               "COUNTERLV"}),
    [](const ::testing::TestParamInfo<Mended>& info) { return std::string(info.param.name); });
