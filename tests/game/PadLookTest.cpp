/*
 * Runs game sessions frame by frame and checks that the tile drawn for a pad agrees with the pad's
 * price, its debt and the area that triggers it. Some tests build a pad of their own from the
 * shared tile template, while others write progress into the store and look at the tiles the game
 * sets up from it. The stored values have to be in place before the first frame, which is why
 * those tests start their own session instead of using the fixture's.
 */
#include "support/Session.h"

#include "game/currency/CurrencyMgr.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/RoasterTrigger.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PadLook.h"
#include "game/harvest/UnlockPad.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/MarketMgr.h"

#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using game::PadLook;
using game::UnlockPad;
using testing_support::kFrame;
using testing_support::StartSession;

namespace {

// Gives a test pad an owner on the tile's own object. It has no update of its own: once Init has
// been given the host, payments advance as the session steps.
struct PadHost : engine::Component {
    UnlockPad pad;
};

// The footprint of the tile's laid-out parts, in the world: x and z from the lowest to the
// highest edge of anything shown.
struct Footprint {
    // The bounds start inside out, so the first part measured replaces both. The y of each vector
    // holds world z.
    glm::vec2 min{1e9f}, max{-1e9f};
};

// Only the four frame bars are measured. A bar's world scale is taken as its full size, so one
// centred at x = 2 with scale 1 reaches from 1.5 to 2.5. This holds for bars whose own axes line
// up with the world's.
Footprint FootprintOf(engine::GameObject* look) {
    Footprint f;
    for (const char* part : {"frame/north", "frame/south", "frame/east", "frame/west"}) {
        engine::GameObject* go = look->Find(part);
        const glm::vec3 c = go->transform().position();
        const glm::vec3 half = 0.5f * go->transform().lossyScale();
        f.min = glm::min(f.min, glm::vec2(c.x - half.x, c.z - half.z));
        f.max = glm::max(f.max, glm::vec2(c.x + half.x, c.z + half.z));
    }
    return f;
}

// The first frame has already run when a test body begins, so anything written to the store there
// comes too late for the game's first setup.
struct PadLookTest : ::testing::Test {
    std::unique_ptr<app::GameSession> session = StartSession();

    PadLookTest() { session->Step(kFrame); }

    void Run(float seconds) {
        // Adding a half rounds to the nearest frame: 0.3 seconds gives 18.5, cut to 18, even if
        // the product falls a hair below 18.
        for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5f); ++f)
            session->Step(kFrame);
    }

    // The shared tile of `size`, paid through an unlock pad of `price` kept under `key`.
    PadHost* Pad(glm::vec2 size, int price, const std::string& key) {
        const engine::Template* t = engine::Templates::Load("Prefab/Shared/Pad");
        EXPECT_NE(t, nullptr);
        engine::GameObject* go = engine::Templates::Instantiate(*t);
        go->GetComponent<PadLook>()->SetSize(size);
        auto* host = go->AddComponent<PadHost>();
        UnlockPad::Settings s;
        s.price = price;
        s.owedKey = key;
        // The label is also the pad's way to its look: the settings name no PadLook, and the pad
        // finds the one above this text.
        s.label = go->Find("num")->GetComponent<engine::Text>();
        host->pad.Init(host, s);
        return host;
    }
    // A hidden part counts as zero depth, whatever scale it was left with.
    static float Depth(engine::GameObject* go) {
        return go->activeSelf() ? go->transform().localScale().z : 0.0f;
    }
};

TEST_F(PadLookTest, EveryTreeTileCoversExactlyTheAreaThatBuysIt) {
    // A fresh garden has one tree for sale.
    int checked = 0;
    // Trees already bought are skipped, as they have nothing on sale.
    for (game::cocoaControl* tree : game::GardenMgr::Instance().cocoaControls) {
        if (tree->isUnlock)
            continue;
        engine::GameObject* unlock = tree->gameObject()->Find("Unlock");
        ASSERT_NE(unlock, nullptr);
        ASSERT_NE(unlock->GetComponent<PadLook>(), nullptr);
        EXPECT_EQ(tree->pad.look(), unlock->GetComponent<PadLook>())
            << "the pad finds the look above its price label";
        auto* volume = tree->gameObject()->Find("baseVolume")->GetComponent<engine::BoxCollider>();
        // The collider's centre is local to its object, so it is taken into the world before being
        // compared with the footprint. The size is used unscaled, which fits a volume at world
        // scale one.
        const glm::vec3 centre = volume->transform().TransformPoint(volume->center);
        const Footprint f = FootprintOf(unlock);
        EXPECT_NEAR(f.min.x, centre.x - 0.5f * volume->size.x, 1e-4f);
        EXPECT_NEAR(f.max.x, centre.x + 0.5f * volume->size.x, 1e-4f);
        EXPECT_NEAR(f.min.y, centre.z - 0.5f * volume->size.z, 1e-4f);
        EXPECT_NEAR(f.max.y, centre.z + 0.5f * volume->size.z, 1e-4f);
        ++checked;
    }
    // Without a tree for sale the loop would pass having compared nothing.
    EXPECT_GT(checked, 0);
}

TEST(PadLookGardenTest, ATreePartlyPaidBeforeARestartShowsItsPaidPart) {
    // The second tree costs 50; 30 of it was paid before the game closed.
    auto session = StartSession();
    session->store().SetInt(game::GardenMgr::GARDENLV, 1);
    // The store keeps what is still owed, not what was paid: (50 - 20) / 50 gives the 0.6 expected
    // below.
    session->store().SetInt(game::GardenMgr::LOCKMONEY, 20);
    session->Step(kFrame);
    const auto& trees = game::GardenMgr::Instance().cocoaControls;
    ASSERT_EQ(trees.size(), 2u);
    ASSERT_NE(trees[1]->pad.look(), nullptr);
    EXPECT_FLOAT_EQ(trees[1]->pad.look()->paid, 0.6f);
}

TEST_F(PadLookTest, TheFillGrowsWithEveryPaymentAndSurvivesARestart) {
    PadHost* host = Pad({3.0f, 2.4f}, 50, "LOCKMONEY");
    engine::GameObject* tile = host->gameObject();
    PadLook* look = tile->GetComponent<PadLook>();
    engine::GameObject* fill = tile->Find("fill");
    engine::GameObject* base = tile->Find("base");
    EXPECT_FLOAT_EQ(look->paid, 0.0f);
    EXPECT_FALSE(fill->activeSelf());
    // Nothing is paid yet, so the base alone spans the whole inner depth, and the later shares are
    // measured against it.
    const float inner = Depth(base);

    // Less gold than the price makes the payment stop partway: all 30 go in and 20 stay owed.
    game::CurrencyMgr::Instance().SetGold(30);
    host->pad.OnPlayerEnter();
    // By now the debt is already down to 20 while the fill is still on its way, so the two are
    // checked apart.
    Run(0.3f);
    EXPECT_EQ(host->pad.owed, 20);
    EXPECT_LT(look->paid, 0.6f) << "the fill grows over the price's count, not at once";
    Run(0.6f);
    EXPECT_FLOAT_EQ(look->paid, 0.6f);
    EXPECT_NEAR(Depth(fill), 0.6f * inner, 1e-4f);
    EXPECT_NEAR(Depth(base), 0.4f * inner, 1e-4f) << "the paid part and the rest share the tile";
    // The fill grows from the edge nearest the camera.
    EXPECT_LT(fill->transform().localPosition().z, base->transform().localPosition().z);

    // Set up again from the store, the tile shows what was paid at once.
    PadHost* again = Pad({3.0f, 2.4f}, 50, "LOCKMONEY");
    // The second pad shares the first one's key, so it starts with 20 owed. No frame has run since
    // it was made, which shows that the fill is set outright and not animated.
    EXPECT_FLOAT_EQ(again->gameObject()->GetComponent<PadLook>()->paid, 0.6f);

    // The player never left the first pad, so new gold alone resumes the payment, and 20 of it
    // clears the debt.
    game::CurrencyMgr::Instance().SetGold(100);
    Run(1.0f);
    EXPECT_EQ(host->pad.owed, 0);
    EXPECT_FLOAT_EQ(look->paid, 1.0f);
    EXPECT_FALSE(base->activeSelf());
}

// No gold is set here, so the purchase relies on the fresh session's wallet covering a price of 5.
TEST_F(PadLookTest, SteppingOnPulsesTheTileUntilItIsBought) {
    PadHost* host = Pad({2.4f, 2.4f}, 5, "LOCKMONEY");
    engine::Transform& tile = host->gameObject()->transform();
    host->pad.OnPlayerEnter();
    Run(0.1f);
    EXPECT_GT(tile.localScale().x, 1.02f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(tile.localScale().x, 1.0f) << "it settles back to its size";
    // The second half means something only for a bought pad, so the test stops if the payment has
    // not finished.
    ASSERT_TRUE(host->pad.done());

    host->pad.OnPlayerExit();
    host->pad.OnPlayerEnter();
    // This is the same delay at which the first pulse stood above 1.02, so a new pulse would be
    // visible now.
    Run(0.1f);
    EXPECT_FLOAT_EQ(tile.localScale().x, 1.0f) << "a bought pad has nothing to say";
}

// The factory open with its first line, and the market's first kind and counter on sale.
std::unique_ptr<app::GameSession>
FactoryAndMarket(const std::vector<std::pair<std::string, int>>& more) {
    auto session = StartSession();
    for (auto& [key, value] : std::vector<std::pair<std::string, int>>{{"GARDENLV", 1},
                                                                       {"FACTORYLV", 1},
                                                                       {"ISLOCK1", 0},
                                                                       {"CHOCOLATENUM1", 1},
                                                                       {"COUNTERLV", 0}})
        session->store().SetInt(key, value);
    // These come after the defaults, so a caller can override any of them by repeating its key.
    for (auto& [key, value] : more)
        session->store().SetInt(key, value);
    session->Step(kFrame);
    session->Step(kFrame);
    return session;
}

// The level picks the price the debt is measured against. Level 1 asks 600, so 150 owed gives (600
// - 150) / 600 = 0.75. At level 4 all four prices are behind it, so the tile shows MAX, a full
// fill and no coin.
TEST(PadLookUpgradeTest, AStationTileShowsWhatTheNextLevelAsksAndMaxAtTheTop) {
    struct Case {
        int level;
        int owed;
        std::string label;
        float paid;
        bool coin;
    };
    // The roaster's levels cost 500, 600, 1000, 5000.
    for (const Case& c : {Case{0, 500, "500", 0.0f, true}, Case{1, 150, "150", 0.75f, true},
                          Case{4, 0, "MAX", 1.0f, false}}) {
        SCOPED_TRACE(c.label);
        // The session lives inside the loop body, so one case's game is gone before the next
        // starts from its own stored level.
        auto session =
            FactoryAndMarket({{"ROASTERMPLOYLV", c.level}, {"ROASTEREMPLOYMONEY", c.owed}});
        game::RoasterTrigger* roaster =
            game::FactoryMgr::Instance().factory0Control->roasterTrigger;
        ASSERT_NE(roaster, nullptr);
        PadLook* look = roaster->pad.look();
        ASSERT_NE(look, nullptr) << "the station finds its tile";
        EXPECT_EQ(look->label()->text, c.label);
        EXPECT_NEAR(look->paid, c.paid, 1e-4f);
        EXPECT_EQ(look->gameObject()->Find("coin")->activeSelf(), c.coin);
    }
}

TEST(PadLookMarketTest, AMarketTileFillsAgainstThePriceOfWhatIsOnSale) {
    // Kind 1's second shelf costs 50 x 1 x 1 + 30 = 80; 60 of it is still owed.
    auto session = FactoryAndMarket({{"CHOCOLATEMONEY1", 60}});
    game::MarketMgr& market = game::MarketMgr::Instance();
    PadLook* shelfLook = nullptr;
    // Being locked is not enough, since later shelves of the kind may be locked too; the active
    // sign picks out the one on sale. Empty entries in the list are passed over.
    for (game::DisplayGoodsControl* shelf : market.displayGoodsControls)
        if (shelf && shelf->bh == 1 &&
            shelf->displayGoodsCondition == game::DisplayGoodsCondition::Lock)
            if (auto* sign = shelf->gameObject()->Find("sign"); sign && sign->activeSelf()) {
                shelfLook = sign->Find("Unlock")->GetComponent<PadLook>();
                break;
            }
    ASSERT_NE(shelfLook, nullptr);
    EXPECT_NEAR(shelfLook->paid, 20.0f / 80.0f, 1e-4f);
    // The label shows the debt of 60, while the fill is measured against the full price of 80.
    EXPECT_EQ(shelfLook->label()->text, "60");
    // The first counter is free: its tile shows it all paid.
    engine::GameObject* counter =
        market.counterControl->counterOnes[0]->gameObject()->Find("Lock/Sign/Unlock");
    ASSERT_NE(counter, nullptr);
    // A price of zero leaves no ratio to take, so a full fill is the value expected for it.
    EXPECT_FLOAT_EQ(counter->GetComponent<PadLook>()->paid, 1.0f);
}

TEST_F(PadLookTest, ThePriceIsAsLargeAsTheTileAllowsBesideItsCoinAndStaysOnIt) {
    struct Case {
        glm::vec2 size;
        int price;
    };
    // The cases pair a large tile with one and three digits and small tiles with four and six, so
    // both height and width get to limit the text.
    for (const Case& c : {Case{{4.4f, 4.4f}, 5}, Case{{4.4f, 4.4f}, 250}, Case{{1.4f, 1.4f}, 5000},
                          Case{{1.8f, 1.5f}, 123456}}) {
        SCOPED_TRACE(std::to_string(c.price));
        PadHost* host = Pad(c.size, c.price, "");
        engine::GameObject* tile = host->gameObject();
        auto* num = tile->Find("num")->GetComponent<engine::Text>();
        engine::GameObject* coin = tile->Find("coin");
        session->Step(kFrame); // the digits are laid out again once the price is written
        // The text's width is estimated from its height, at 0.7 of it per digit. A font size of
        // 200 gives a height of 2, so one digit is 1.4 wide and ends 0.7 right of the label's
        // centre.
        const float height = num->fontSize / 100.0f;
        const float digits = 0.7f * height * static_cast<float>(num->text.size());
        const float right = num->transform().localPosition().x + 0.5f * digits;
        const float left =
            coin->transform().localPosition().x - 0.5f * coin->transform().localScale().x;
        // Positions are local to the tile and centred on it, so its edges lie at half the size: a
        // 1.4 tile allows -0.7 to 0.7.
        EXPECT_GT(left, -0.5f * c.size.x);
        EXPECT_LT(right, 0.5f * c.size.x);
        EXPECT_LT(height, 0.5f * c.size.y);
        EXPECT_LT(coin->transform().localPosition().x, num->transform().localPosition().x)
            << "the coin leads the digits";
        // Only the first case gets here, as 250 is too long and the other tiles are too small.
        if (c.size.x > 4.0f && c.price < 10) {
            EXPECT_GT(height, 1.0f) << "a big tile's price reads from afar";
        }
    }
}

} // namespace
