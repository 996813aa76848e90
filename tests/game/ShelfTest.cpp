/*
 * Plays the market's shelves through a MarketSession: a test boots a shop with some shelves
 * bought, puts the player or customers at a pad or stack, runs frames and then checks gold,
 * carried pieces and shelf states. Pads and stacks work in quarter-second ticks, so the run times
 * are chosen to cover a known number of them. A stack keeps two counts: nowTureNum includes pieces
 * still in the air, while nowNum follows when they land. Kinds are counted from 1 and shelves from
 * 0.
 */
#include "support/MarketSession.h"

#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"

#include "engine/physics/CharacterController.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <cmath>

using game::CurrencyMgr;
using game::DisplayGoodsCondition;
using game::GoodsRootCondition;
using game::LocalSave;
using testing_support::kFrame;
using testing_support::MarketSession;

namespace {

// Just past a pad's or a stack's first quarter-second tick.
constexpr float kFirstTick = 0.25f + 2 * kFrame;

struct ShelfTest : MarketSession {
    // The player's list holds one code per piece, twice the kind plus one: kind 1 is stored as 3
    // and kind 2 as 5.
    int Carried(int kind) {
        int n = 0;
        for (int code : player()->chocoNum)
            n += code == 2 * kind + 1;
        return n;
    }
};

} // namespace

TEST_F(ShelfTest, KindOnesFirstShelfIsBoughtOnItsFreePadAndPutsThePlayerAtTheStack) {
    BootMarket(0, 0);
    ASSERT_EQ(Shelf(1, 0)->displayGoodsCondition, DisplayGoodsCondition::Lock);
    PlaceAt(PadPoint(1, 0));
    Run(kFirstTick);
    EXPECT_EQ(Shelf(1, 0)->displayGoodsCondition, DisplayGoodsCondition::UnLock);
    EXPECT_TRUE(Shelf(1, 0)->Model->activeSelf());
    EXPECT_FALSE(Shelf(1, 0)->Sign->activeSelf());
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 50) << "a free shelf takes no gold";
    // Only x and z are compared with the landing point, so the player's height there is left open.
    const glm::vec3 at = game::PlayerMgr::Instance().Player->transform().position();
    const glm::vec3 landing = Shelf(1, 0)->PlayerPos->transform().position();
    EXPECT_NEAR(at.x, landing.x, 1e-4);
    EXPECT_NEAR(at.z, landing.z, 1e-4);
    EXPECT_TRUE(game::PlayerMgr::Instance().characterController->enabled());
    EXPECT_EQ(Shelf(1, 1)->displayGoodsCondition, DisplayGoodsCondition::Lock);
    EXPECT_EQ(Shelf(2, 0)->displayGoodsCondition, DisplayGoodsCondition::Lock);
    // The price labels aren't expected right after the purchase, so they get some more time.
    // Buying this one shelf puts two on sale: the next of kind 1 and the first of kind 2.
    Run(0.6f);
    EXPECT_EQ(Pad(1, 1)->txtMoney->text, "80") << "the next shelf shows its price";
    EXPECT_EQ(Pad(2, 0)->txtMoney->text, "500");
}

TEST_F(ShelfTest, PadKeepsWhatIsStillOwedWhenTheWalletRunsDry) {
    BootMarket(2, 1);
    // The shelf costs 130 and the wallet holds 50. The pad takes all 50 and stores the remaining
    // 80 as the new debt, so the shelf stays locked.
    ASSERT_EQ(market().chocolateMoney()[0], 130);
    PlaceAt(PadPoint(1, 2));
    Run(kFirstTick);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 0);
    // The default of -1 tells a key that was never written from a debt of 0.
    EXPECT_EQ(LocalSave::GetInt("CHOCOLATEMONEY1", -1), 80);
    EXPECT_EQ(Shelf(1, 2)->displayGoodsCondition, DisplayGoodsCondition::Lock);
    Run(0.6f);
    EXPECT_EQ(Pad(1, 2)->txtMoney->text, "80");
    // The ledger records the 50 actually paid and not the price of the shelf.
    EXPECT_EQ(CurrencyMgr::Instance().ledger.Spending("DisplayGoodsSignTrigger").lifetime, 50);
}

TEST_F(ShelfTest, OnlyPiecesOfTheShelfsKindLeaveThePlayerOneEveryQuarterSecond) {
    BootMarket(1, 1, {{"CHOCOLATENUM2", 1}, {"CHOCOLATENUM3", 0}});
    // Stored as 3, 5, 3, 5. The first tick takes one 5 and the second tick the other, which leaves
    // 3, 3.
    Carry({1, 2, 1, 2});
    PlaceAt(StandPoint(2, 0));
    Run(kFirstTick);
    EXPECT_EQ(Carried(2), 1);
    EXPECT_EQ(Carried(1), 2);
    EXPECT_EQ(Stack(2, 0)->nowTureNum, 1) << "reserved at the throw";
    Run(0.25f);
    EXPECT_EQ(Carried(2), 0);
    EXPECT_EQ(player()->chocoNum, (std::vector<int>{3, 3}));
    // Long enough for the thrown pieces to land, so nowNum catches up with what was reserved and
    // the first two slots are shown.
    Run(1.0f);
    EXPECT_EQ(Carried(1), 2) << "kind 1 stays on the back at a kind-2 shelf";
    EXPECT_EQ(Stack(2, 0)->nowNum, 2);
    EXPECT_TRUE(Stack(2, 0)->chocolateSum[1]->activeSelf());
    EXPECT_FALSE(Stack(2, 0)->chocolateSum[2]->activeSelf());
}

TEST_F(ShelfTest, StackWithEverySlotShownOrInFlightTakesNothingMore) {
    BootMarket(1, 1);
    game::DisplayGoodsRoot* stack = Stack(1, 0);
    const int slots = static_cast<int>(stack->chocolateSum.size());
    // One slot stays free and the throw below reserves it. The stack then counts as full although
    // its last slot isn't shown yet.
    Stock(1, 0, slots - 1);
    stack->GetChocolateView(stack->transform().position(), 2); // the last one, still in the air
    EXPECT_EQ(stack->goodsRootCondition, GoodsRootCondition::Full);
    Carry({1});
    PlaceAt(StandPoint(1, 0));
    Run(kFirstTick);
    EXPECT_EQ(player()->nowChocolateNum(), 1) << "a full stack takes nothing from the player";

    // A customer takes one while the last piece flies: not full, and the landing shows the
    // next free slot.
    game::CustomerControl* c = Customer(StandPoint(1, 0), 1, 1);
    Run(kFirstTick);
    EXPECT_EQ(c->chocolateNowNum, 1);
    EXPECT_EQ(stack->goodsRootCondition, GoodsRootCondition::None);
    // Pieces on show can't outnumber the reserved ones. If they did, a landing piece would find no
    // slot left for it.
    EXPECT_LE(stack->nowNum, stack->nowTureNum);
    Run(1.0f); // the last piece lands, and so does the player's, thrown on the next tick
    EXPECT_EQ(player()->nowChocolateNum(), 0);
    EXPECT_EQ(stack->nowNum, stack->nowTureNum);
    // The shown slots have to be the first nowNum ones without a gap, also after a piece was taken
    // while another was flying.
    for (int i = 0; i < slots; ++i)
        EXPECT_EQ(stack->chocolateSum[static_cast<size_t>(i)]->activeSelf(), i < stack->nowNum)
            << "slot " << i;
}

// Three customers at the stack make three passes in a tick, and each pass gives one piece to both
// customers of kind 1. That is 3 each, so 6 of the 12 pieces are left. The kind 2 customer
// receives nothing but still adds a pass.
TEST_F(ShelfTest, EachCustomerAtAStackAddsAPassSoEachCanBeHandedSeveralPiecesATick) {
    BootMarket(1, 1, {{"CHOCOLATENUM2", 1}, {"CHOCOLATENUM3", 0}});
    NoSpawning();
    Stock(1, 0, 12);
    const glm::vec3 at = StandPoint(1, 0);
    game::CustomerControl* a = Customer(at, 1, 5);
    game::CustomerControl* other = Customer(at, 2, 5);
    game::CustomerControl* b = Customer(at, 1, 5);
    ASSERT_EQ(Stack(1, 0)->CustomerSum.size(), 3u);
    Run(kFirstTick);
    EXPECT_EQ(a->chocolateNowNum, 3) << "three passes a quarter second";
    EXPECT_EQ(b->chocolateNowNum, 3);
    EXPECT_EQ(other->chocolateNowNum, 0) << "another kind is skipped";
    EXPECT_EQ(Stack(1, 0)->nowNum, 6);
}

TEST_F(ShelfTest, SadCustomerOfTheKindEndsThePassItIsMetIn) {
    BootMarket(1, 1);
    NoSpawning();
    Stock(1, 0, 6);
    // The order matters: the sad customer joins first, so each pass meets him before the one
    // behind and ends there. The run covers two ticks, and nothing is handed out in either.
    game::CustomerControl* sad = Customer(StandPoint(1, 0), 1, 3);
    game::CustomerControl* behind = Customer(StandPoint(1, 0), 1, 3);
    sad->customerFace = game::CustomerFace::Sad;
    Run(kFirstTick + 0.25f);
    EXPECT_EQ(behind->chocolateNowNum, 0);
    EXPECT_EQ(Stack(1, 0)->nowNum, 6);
}

TEST_F(ShelfTest, RestartShowsBoughtShelvesWithTheirStock) {
    Boot({{"CHOCOLATENUM1", 3}, {"CHOCOLATENUM2", 0}}, storeDir / "prefs.sqlite3");
    Stock(1, 0, 4);
    // Ends the first game before the second opens the same file. The second boot is given no
    // values of its own, so the shelves and the stock of 4 can only come from the store.
    session.reset();
    Boot({}, storeDir / "prefs.sqlite3");
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(Shelf(1, j)->displayGoodsCondition, DisplayGoodsCondition::UnLock);
        EXPECT_TRUE(Shelf(1, j)->Model->activeSelf()) << "a bought shelf shows after a restart";
        EXPECT_TRUE(Shelf(1, j)->ChocolateRoot->activeSelf());
        EXPECT_EQ(Stack(1, j)->nowNum, j == 0 ? 4 : 0) << "shelf " << j + 1;
    }
    EXPECT_TRUE(Shelf(1, 3)->Sign->activeSelf());
}

TEST_F(ShelfTest, OnlyTheShownPadsShelfPreviewsItAndOnlyWhileThePlayerStandsThere) {
    BootMarket(2); // kind 1: shelves 1-2 bought, 3 for sale, 4-6 not yet; kind 2's first for sale
    NoSpawning();
    // Looks at the whole hierarchy, so a preview below a hidden parent counts as hidden even if it
    // is active itself.
    auto preview = [&](int kind, int j) {
        return Shelf(kind, j)->gameObject()->Find("modelA")->activeInHierarchy();
    };
    struct Case {
        int kind, shelf;
    };
    // The player isn't on a pad yet, so no preview may show, whether the shelf is bought, for sale
    // or still to come.
    for (Case c : {Case{1, 0}, Case{1, 2}, Case{1, 3}, Case{1, 5}, Case{2, 0}, Case{2, 1},
                   Case{3, 0}, Case{5, 0}})
        EXPECT_FALSE(preview(c.kind, c.shelf)) << "kind " << c.kind << " shelf " << c.shelf + 1;
    PlaceAt(PadPoint(1, 2));
    EXPECT_TRUE(preview(1, 2));
    EXPECT_FALSE(preview(1, 3));
    PlaceAway();
    EXPECT_FALSE(preview(1, 2));
}

TEST_F(ShelfTest, ThePlayerPressedAgainstARowOfBoughtShelvesSlidesAlongItWithoutCatching) {
    // Every shelf of kinds 1 and 2 bought: gondola C's two faces are whole rows.
    BootMarket(6, 1, {{"CHOCOLATENUM2", 4}});
    NoSpawning();
    engine::GameObject* body = game::PlayerMgr::Instance().Player;
    auto* controller = game::PlayerMgr::Instance().characterController;
    ASSERT_NE(controller, nullptr);
    const float step = 8.0f / 60.0f; // a running player's move in a frame
    for (int kind : {1, 2})
        for (float degrees : {15.0f, 45.0f, 65.0f, 75.0f})
            for (int way : {1, -1}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << ", " << degrees
                                                << " degrees into the row, way " << way);
                const int last =
                    static_cast<int>(market().nowShelfs[kind - 1].CustomerPos.size()) - 1;
                const glm::vec3 from = StandPoint(kind, way > 0 ? 0 : last);
                const glm::vec3 to = StandPoint(kind, way > 0 ? last : 0);
                // Points from the customer's place straight at the shelf. The height is dropped
                // before normalizing, or the push would be partly up or down and less than full
                // length along the floor.
                glm::vec3 into =
                    Shelf(kind, 0)->gameObject()->transform().position() - StandPoint(kind, 0);
                into.y = 0.0f;
                into = glm::normalize(into);
                const float a = glm::radians(degrees);
                // The angle is measured from the row: at 15 degrees the player mostly walks along
                // it, while at 75 degrees only about a quarter of each step (cos 75 = 0.26) does.
                const glm::vec3 dir =
                    std::sin(a) * into + std::cos(a) * glm::vec3(0, 0, static_cast<float>(way));
                body->transform().SetPosition(from);
                const float length = std::abs(to.z - from.z);
                // Allows one and a half times the frames a smooth slide needs, plus 30. For a row
                // 6 long at 75 degrees that is 174 frames needed and 290 allowed, so a brief
                // slowdown passes but getting stuck doesn't.
                const int frames = static_cast<int>(length / (std::cos(a) * step) * 1.5f) + 30;
                float along = 0.0f;
                for (int f = 0; f < frames && along < length; ++f) {
                    controller->Move(dir * step);
                    // Multiplying by the direction makes progress positive both ways, so one
                    // comparison with the length serves for both.
                    along = (body->transform().position().z - from.z) * static_cast<float>(way);
                }
                EXPECT_GE(along, length) << "caught at z " << body->transform().position().z;
            }
}
