/*
 * Drives UnlockPad through whole game sessions, frame by frame, and checks what the wallet, the
 * amount still owed, the saved values, the label and the flying coins show afterwards. The fixture
 * starts a session, puts a pad on a small host component and records its completions and level-ups
 * through callbacks. A typical test sets the gold, calls OnPlayerEnter, runs just past the first
 * tick and compares both sides of the payment. Wallet, save, player and pool are reached as shared
 * instances and save keys such as LOCKMONEY recur, so each test needs a start without the values
 * of the one before.
 */
#include "support/Session.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/currency/CurrencyMgr.h"
#include "game/harvest/UnlockPad.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game::PadKind;
using game::UnlockPad;
using testing_support::kFrame;
using testing_support::StartSession;

namespace {

// The owner side of a pad, as a tree or a counter would hold it.
struct PadHost : engine::Component {
    // Init is not called here: MakePad or the test must do it after adding the component, because
    // the callbacks in the settings need the host pointer first.
    UnlockPad pad;
    // Counts rather than flags, so a pad that completes twice for one purchase is caught.
    int completions = 0;
    std::vector<int> levels;
    void Update() override { pad.Update(); }
    void OnTriggerEnter(engine::Collider* other) override { pad.OnTriggerEnter(other); }
    void OnTriggerExit(engine::Collider* other) override { pad.OnTriggerExit(other); }
};

// Prices are indexed by the current level: level 0 owes 5, and once that is paid level 1 owes 10.
// Both lists have six entries, and the tests take level 4 as the top, so the closing 0 is never
// expected as an amount owed.
const std::vector<int> kProcessPrices = {5, 10, 15, 20, 25, 0};
const std::vector<int> kRoasterPrices = {500, 600, 1000, 5000, 10000, 0};

// Members are built in order, so the session is already running when the log capture is made, and
// the capture is destroyed before the session.
struct UnlockPadTest : ::testing::Test {
    std::unique_ptr<app::GameSession> session = StartSession();
    engine::LogCapture log;

    UnlockPadTest() {
        // Two frames pass before the test body runs, so every pad is created in a session that has
        // already been stepping.
        session->Step(kFrame);
        session->Step(kFrame);
    }

    game::CurrencyMgr& wallet() { return game::CurrencyMgr::Instance(); }

    // Turns seconds into whole frames at 60 a second. The added half rounds to the nearest frame,
    // so 0.25 gives 15 steps and a product that lands just under a whole number does not lose one.
    void Run(float seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60 + 0.5f); ++f)
            session->Step(kFrame);
    }

    // A pad on its own object; the stored owed amount (when given) is written before it starts.
    PadHost* MakePad(UnlockPad::Settings s, const std::string& name = "pad") {
        engine::GameObject* go = engine::GameObject::Create(name);
        auto* host = go->AddComponent<PadHost>();
        engine::GameObject* labelGo = engine::GameObject::Create("label", go);
        // Only a pad that is not an upgrade gets the text label. Upgrade pads made here have
        // neither label nor panel, so their tests read the pad's fields instead.
        if (!s.upgrade)
            s.label = labelGo->AddComponent<engine::Text>();
        // The settings are a copy, so the callbacks filled in here do not reach the caller's
        // object. They hold plain pointers to the object and its host, which must outlive any call
        // the pad makes.
        s.coinTarget = [go] { return go->transform().position(); };
        s.onComplete = [host] { ++host->completions; };
        s.onLevelUp = [host](int v) { host->levels.push_back(v); };
        host->pad.Init(host, s);
        return host;
    }

    // A one-time purchase. The key names both the object and the saved amount, so a second pad
    // made with the same key picks up what the first still owed.
    PadHost* UnlockPadOwing(int price, const std::string& key,
                            PadKind kind = PadKind::WholeBalance) {
        UnlockPad::Settings s;
        s.kind = kind;
        s.price = price;
        s.owedKey = key;
        return MakePad(s, key);
    }

    // A pad with levels, saved under two keys made from one prefix: "ROASTER" gives ROASTERMONEY
    // for the amount owed and ROASTERLV for the level. Tests that read the save directly have to
    // add the same endings.
    PadHost* UpgradePad(PadKind kind, const std::vector<int>& prices, const std::string& key,
                        float interval = UnlockPad::TickDelay) {
        UnlockPad::Settings s;
        s.kind = kind;
        s.upgrade = true;
        s.LvMoney = prices;
        s.interval = interval;
        s.owedKey = key + "MONEY";
        s.levelKey = key + "LV";
        return MakePad(s, key);
    }

    // Coins in flight: handed out by the pool and not yet parked again.
    size_t CoinsOut() {
        // Coins stay under the pool's own transform even while they fly, so being active is what
        // tells a flying coin from a parked one. Each comparison adds 0 or 1 to the count.
        size_t n = 0;
        for (const auto& child : game::ObjectPool::Instance().PoolTrans()->children())
            n += child->name == "money(Clone)" && child->activeSelf();
        return n;
    }
};

// The first tick comes a quarter second after stepping on; this is just past it.
constexpr float kFirstTick = 0.25f + 2 * kFrame;

TEST_F(UnlockPadTest, WholeBalancePadKeepsTheRemainderThenCompletesWhenGoldArrives) {
    // The wallet holds 30 of the 50, so the first tick empties it and leaves 20 owed. When 25
    // arrives, the next tick takes only those 20 and 5 stay in the wallet.
    PadHost* host = UnlockPadOwing(50, "LOCKMONEY");
    wallet().SetGold(30);
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    EXPECT_EQ(wallet().Gold(), 0);
    EXPECT_EQ(host->pad.owed, 20);
    EXPECT_EQ(game::LocalSave::GetInt("LOCKMONEY", -1), 20);
    EXPECT_EQ(CoinsOut(), 4u);
    // The saved amount is checked straight after the tick, but the label only once the coins have
    // had another 0.6 seconds.
    Run(0.6f);
    EXPECT_EQ(host->pad.settings().label->text, "20");
    EXPECT_EQ(host->completions, 0);
    EXPECT_TRUE(host->pad.ticking()) << "gold earned while waiting is taken by the next tick";

    wallet().SetGold(25);
    Run(0.25f);
    EXPECT_EQ(wallet().Gold(), 5);
    EXPECT_EQ(host->pad.owed, 0);
    EXPECT_EQ(host->completions, 1);
    EXPECT_FALSE(host->pad.ticking());
    Run(1.5f);
    EXPECT_EQ(host->pad.settings().label->text, "0");
    EXPECT_EQ(CoinsOut(), 0u) << "every coin goes back to the pool once it lands";

    // Standing on the bought pad again buys nothing twice.
    host->pad.OnPlayerExit();
    host->pad.OnPlayerEnter();
    Run(1.0f);
    EXPECT_EQ(host->completions, 1);
    EXPECT_EQ(wallet().Gold(), 5);
}

// A pad of this kind goes on ticking with an empty wallet, so gold earned later is still taken. A
// chunked pad that cannot afford its chunk stops instead.
TEST_F(UnlockPadTest, EmptyWalletChangesNothingAndThrowsNoCoins) {
    PadHost* host = UnlockPadOwing(50, "LOCKMONEY");
    wallet().SetGold(0);
    host->pad.OnPlayerEnter();
    Run(1.0f);
    EXPECT_EQ(wallet().Gold(), 0);
    EXPECT_EQ(host->pad.owed, 50);
    EXPECT_EQ(CoinsOut(), 0u);
    EXPECT_TRUE(host->pad.ticking());
}

TEST_F(UnlockPadTest, WalletInDebtIsNotTakenAsPayment) {
    PadHost* host = UnlockPadOwing(50, "LOCKMONEY");
    // Taking the smaller of balance and debt without a check would "pay" -10 here, lifting the
    // wallet to 0 and the amount owed to 60.
    wallet().SetGold(-10);
    host->pad.OnPlayerEnter();
    Run(1.0f);
    EXPECT_EQ(wallet().Gold(), -10);
    EXPECT_EQ(host->pad.owed, 50);
}

// With a price of 0 there is nothing to take, so an empty wallet must not hold up completion. It
// still waits for the first tick and does not happen on entering.
TEST_F(UnlockPadTest, NothingOwedCompletesOnTheFirstStandingTickEvenWithoutGold) {
    PadHost* host = UnlockPadOwing(0, "COUNTERMONEY");
    wallet().SetGold(0);
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    EXPECT_EQ(host->completions, 1);
    EXPECT_EQ(wallet().Gold(), 0);
}

TEST_F(UnlockPadTest, LeavingMidPaymentStopsTheTickAndKeepsWhatWasPaid) {
    PadHost* host = UnlockPadOwing(100, "LOCKMONEY");
    wallet().SetGold(40);
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    host->pad.OnPlayerExit();
    EXPECT_FALSE(host->pad.ticking());
    // The wallet is refilled after leaving, so a tick that was still scheduled would show at once:
    // it would take the 60 that remain.
    wallet().SetGold(500);
    Run(2.0f);
    EXPECT_EQ(wallet().Gold(), 500) << "no tick runs after leaving";
    EXPECT_EQ(host->pad.owed, 60);

    // The paid part survives a restart: a pad set up again on the same key owes the rest.
    PadHost* again = UnlockPadOwing(100, "LOCKMONEY");
    EXPECT_EQ(again->pad.owed, 60);
    EXPECT_EQ(again->pad.settings().label->text, "60");
}

TEST_F(UnlockPadTest, SteppingOnAndOffEveryFrameNeverCharges) {
    PadHost* host = UnlockPadOwing(100, "LOCKMONEY");
    wallet().SetGold(80);
    // The 120 visits of one frame each add up to about two seconds on the pad, far more than the
    // quarter second before the first tick. A delay carried over from one visit to the next would
    // therefore charge the player.
    for (int f = 0; f < 120; ++f) {
        host->pad.OnPlayerEnter();
        session->Step(kFrame);
        host->pad.OnPlayerExit();
        session->Step(kFrame);
    }
    EXPECT_EQ(wallet().Gold(), 80);
    EXPECT_EQ(host->pad.owed, 100);
    EXPECT_FALSE(host->pad.ticking());
}

TEST_F(UnlockPadTest, RepeatedEnterStartsOnlyOneSchedule) {
    // A chunked pad shows a doubled schedule at once: two ticks in one frame pay two chunks.
    PadHost* host = UnlockPadOwing(40, "DISEREMPLOYMONEY", PadKind::Chunked);
    // The first chunk is 10 and the next 11, so the wallet goes from 100 to 90 to 79. With two
    // schedules running, the first check would already find 79.
    wallet().SetGold(100);
    host->pad.OnPlayerEnter();
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    EXPECT_EQ(wallet().Gold(), 90);
    Run(0.25f);
    EXPECT_EQ(wallet().Gold(), 79) << "one tick per quarter second, not two";
}

TEST_F(UnlockPadTest, TwoPadsAtOnceEachReadTheWalletAndNoGoldIsLostOrMade) {
    PadHost* a = UnlockPadOwing(30, "CHOCOLATEMONEY1", PadKind::WholeBalance);
    PadHost* b = UnlockPadOwing(40, "CHOCOLATEMONEY2", PadKind::WholeBalance);
    wallet().SetGold(50);
    a->pad.OnPlayerEnter();
    b->pad.OnPlayerEnter();
    // What the wallet loses is exactly what the pads gain.
    auto held = [&] { return wallet().Gold() + (30 - a->pad.owed) + (40 - b->pad.owed); };
    int total = held();
    // The gifts come to 120. With the 50 at the start that covers both prices, 70 together, and
    // leaves 100. The zero gifts let ticks pass with no new gold.
    for (int gift : {0, 7, 0, 13, 100}) {
        wallet().SetGold(wallet().Gold() + gift);
        total += gift;
        Run(0.25f);
        EXPECT_GE(wallet().Gold(), 0);
        EXPECT_EQ(held(), total) << "after a gift of " << gift;
    }
    EXPECT_EQ(a->completions + b->completions, 2);
    EXPECT_EQ(a->pad.owed + b->pad.owed, 0);
    EXPECT_EQ(wallet().Gold(), 50 + 120 - 70);
}

TEST_F(UnlockPadTest, WholeBalancePadDoesNotChargeAMovingPlayer) {
    PadHost* host = UnlockPadOwing(50, "LOCKMONEY");
    wallet().SetGold(100);
    auto& player = game::PlayerMgr::Instance();
    // A full push of the stick makes the session set the player's state to Move while the frames
    // run. The assertion below confirms it, so the untouched wallet is known to come from moving.
    player.nowDirection = {game::PlayerMgr::JoystickRadius, 0, 0};
    host->pad.OnPlayerEnter();
    Run(1.0f);
    ASSERT_EQ(player.playerMoveCondition, game::PlayerMoveCondition::Move);
    EXPECT_EQ(wallet().Gold(), 100);
    player.nowDirection = {0, 0, 0};
    // A single quarter second is enough after stopping, because the pad kept its schedule while it
    // refused to charge.
    Run(0.25f);
    EXPECT_EQ(wallet().Gold(), 50);
}

TEST_F(UnlockPadTest, ChunkedPadChargesAMovingPlayer) {
    PadHost* host = UpgradePad(PadKind::Chunked, kProcessPrices, "PROCESS");
    // Replaces the first price of 5, so the first chunk is 5 instead of 1 and the wallet drops to
    // 95.
    host->pad.SetOwed(20);
    wallet().SetGold(100);
    auto& player = game::PlayerMgr::Instance();
    player.nowDirection = {game::PlayerMgr::JoystickRadius, 0, 0};
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    player.nowDirection = {0, 0, 0};
    EXPECT_EQ(wallet().Gold(), 95);
}

// One visit to a chunked pad, starting from a set debt and balance. The payments list also fixes
// how many ticks the visit lasts.
struct ChunkCase {
    int owed;
    int gold;
    std::vector<int> payments; // what the wallet loses tick by tick
    int levelAfter;
};

TEST_F(UnlockPadTest, ChunkedPadPaysGrowingChunksAndTheRemainderLast) {
    // In these rows the first chunk is a quarter of the debt, rounded down, and each later one is
    // larger by 1 until only the remainder is left. For 20 that gives 5, 6, 7 and then 2 instead
    // of 8. For 3 it starts at 0, so the first tick takes nothing yet the pad goes on.
    const std::vector<ChunkCase> cases = {
        {5, 100, {1, 2, 2}, 1},
        {20, 100, {5, 6, 7, 2}, 1},
        {40, 5, {0}, 0}, // the chunk of 10 is more than the wallet holds: the pad stops at once
        {3, 100, {0, 1, 2}, 1},
        // A wallet holding exactly the price: the last chunk is the remainder, not refused
        // for being less than a whole chunk.
        {15, 15, {3, 4, 5, 3}, 1},
    };
    int n = 0;
    for (const ChunkCase& c : cases) {
        // A fresh key for each row keeps the level saved by one row from being restored by the
        // next.
        const std::string key = "PROCESS" + std::to_string(n++);
        PadHost* host = UpgradePad(PadKind::Chunked, kProcessPrices, key);
        host->pad.SetOwed(c.owed);
        wallet().SetGold(c.gold);
        host->pad.OnPlayerEnter();
        std::vector<int> paid;
        int before = c.gold;
        Run(kFirstTick);
        paid.push_back(before - wallet().Gold());
        // The cap of eight entries makes a pad that never stops fail the comparison instead of
        // hanging the test.
        while (host->pad.ticking() && paid.size() < 8) {
            before = wallet().Gold();
            Run(0.25f);
            paid.push_back(before - wallet().Gold());
        }
        EXPECT_EQ(paid, c.payments) << "owed " << c.owed;
        EXPECT_EQ(host->pad.level, c.levelAfter) << "owed " << c.owed;
        EXPECT_FALSE(host->pad.ticking()) << "owed " << c.owed;
        if (c.levelAfter == 1) {
            // Reaching level 1 loads the next price, the 10 at index 1, and the pad stops ticking
            // although the wallet may hold more.
            EXPECT_EQ(host->pad.owed, 10);
            EXPECT_EQ(game::LocalSave::GetInt(key + "MONEY", -1), 10);
            EXPECT_EQ(game::LocalSave::GetInt(key + "LV", -1), 1);
        } else {
            // Stepping off and on again meets the same short wallet.
            host->pad.OnPlayerExit();
            host->pad.OnPlayerEnter();
            Run(0.5f);
            EXPECT_EQ(wallet().Gold(), c.gold);
            // The refused chunk of 10 is not kept after the second visit either.
            EXPECT_EQ(host->pad.OnceMoney, 0);
        }
        host->pad.OnPlayerExit();
    }
}

TEST_F(UnlockPadTest, UpgradePadBuysOneLevelPerVisit) {
    // The interval of 1.5 seconds spaces only later ticks; the first still comes a quarter second
    // after stepping on.
    PadHost* host = UpgradePad(PadKind::WholeBalance, kRoasterPrices, "ROASTER", 1.5f);
    ASSERT_EQ(host->pad.owed, 500);
    wallet().SetGold(1200);
    host->pad.OnPlayerEnter();
    Run(kFirstTick + kFrame);
    EXPECT_EQ(host->pad.level, 1);
    EXPECT_EQ(wallet().Gold(), 700);
    EXPECT_EQ(host->pad.owed, 600);
    EXPECT_EQ(host->pad.moneyMax, 600);
    EXPECT_EQ(host->levels, std::vector<int>{1});
    // Three seconds cover two intervals, and the 700 left would pay the next price of 600, so
    // neither time nor gold is what holds the pad back.
    Run(3.0f);
    EXPECT_EQ(host->pad.level, 1) << "the next level waits for the player to step on again";
    host->pad.OnPlayerExit();
    host->pad.OnPlayerEnter();
    Run(kFirstTick + kFrame);
    EXPECT_EQ(host->pad.level, 2);
    EXPECT_EQ(wallet().Gold(), 100);
    EXPECT_EQ(game::LocalSave::GetInt("ROASTERLV", -1), 2);
    EXPECT_EQ(game::LocalSave::GetInt("ROASTERMONEY", -1), 1000);
}

TEST_F(UnlockPadTest, TopLevelStopsCharging) {
    PadHost* host = UpgradePad(PadKind::WholeBalance, kRoasterPrices, "ROASTER");
    host->pad.SetLevel(4);
    EXPECT_TRUE(host->pad.endLv);
    // A level past the top is ignored rather than stored, so the pad restored below comes back at
    // its end level.
    host->pad.SetLevel(5);
    EXPECT_EQ(host->pad.level, 4);
    wallet().SetGold(100000);
    host->pad.OnPlayerEnter();
    Run(1.0f);
    EXPECT_EQ(wallet().Gold(), 100000);
    EXPECT_FALSE(host->pad.ticking());

    PadHost* restored = UpgradePad(PadKind::WholeBalance, kRoasterPrices, "ROASTER");
    EXPECT_TRUE(restored->pad.endLv);
}

// Needs no price, key or gold. Leaving after 0.1 seconds cancels the pending call, and once the
// pad has acted, a second visit does not make it act again.
TEST_F(UnlockPadTest, FreePadActsOnceAQuarterSecondAfterTheStep) {
    UnlockPad::Settings s;
    s.kind = PadKind::Free;
    PadHost* host = MakePad(s);
    host->pad.OnPlayerEnter();
    Run(0.1f);
    host->pad.OnPlayerExit();
    Run(1.0f);
    EXPECT_EQ(host->completions, 0) << "leaving before the call cancels it";
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    EXPECT_EQ(host->completions, 1);
    host->pad.OnPlayerExit();
    host->pad.OnPlayerEnter();
    Run(1.0f);
    EXPECT_EQ(host->completions, 1);
}

// The shared upgrade panel layout, as the station templates carry it.
engine::GameObject* MakePanel(engine::GameObject* pad) {
    engine::GameObject* root = engine::GameObject::Create("UIRoot", pad);
    // The inner Create runs first and makes upgradeUI, which becomes the parent of bg. These names
    // form the paths the test looks up, such as UIRoot/upgradeUI/bg/base/num, so the two must
    // change together.
    engine::GameObject* bg =
        engine::GameObject::Create("bg", engine::GameObject::Create("upgradeUI", root));
    engine::GameObject* base = engine::GameObject::Create("base", bg);
    engine::GameObject::Create("num", base)->AddComponent<engine::Text>();
    engine::GameObject::Create("percent", base)->AddComponent<engine::Image>();
    engine::GameObject::Create("level", bg)->AddComponent<engine::Text>();
    engine::GameObject::Create("Max", bg);
    return root;
}

TEST_F(UnlockPadTest, UpgradePanelShowsOwedFillAndLevelWhileThePlayerStands) {
    engine::GameObject* go = engine::GameObject::Create("mold");
    auto* host = go->AddComponent<PadHost>();
    UnlockPad::Settings s;
    s.upgrade = true;
    s.LvMoney = {250, 300, 400, 1000, 2000, 0};
    s.owedKey = "MOLDEREMPLOYMONEY1";
    s.levelKey = "MOLDERMPLOYLV1";
    // The panel has to be built before Init, which hides it and fills in the first price and
    // level.
    s.panel = MakePanel(go);
    host->pad.Init(host, s);
    auto text = [go](const char* path) {
        return go->Find(std::string("UIRoot/upgradeUI/bg/") + path)
            ->GetComponent<engine::Text>()
            ->text;
    };
    auto* fill = go->Find("UIRoot/upgradeUI/bg/base/percent")->GetComponent<engine::Image>();
    engine::GameObject* max = go->Find("UIRoot/upgradeUI/bg/Max");
    EXPECT_FALSE(s.panel->activeSelf());
    EXPECT_EQ(text("base/num"), "250");
    EXPECT_EQ(text("level"), "lv 0");
    EXPECT_FALSE(max->activeSelf());

    wallet().SetGold(100);
    host->pad.OnPlayerEnter();
    EXPECT_TRUE(s.panel->activeSelf());
    Run(kFirstTick + 0.6f);
    EXPECT_EQ(text("base/num"), "150");
    // The fill shows the share already paid: 100 of 250 gives 0.4, while the number beside it
    // shows the 150 still owed.
    EXPECT_NEAR(fill->fillAmount, 100.0f / 250.0f, 1e-4f);

    host->pad.OnPlayerExit();
    EXPECT_FALSE(s.panel->activeSelf());
    host->pad.SetLevel(4);
    EXPECT_TRUE(max->activeSelf());
    EXPECT_EQ(text("level"), "lv 4");
}

TEST_F(UnlockPadTest, RearmedPadSellsTheNextPurchaseOnTheSameKey) {
    PadHost* host = UnlockPadOwing(5, "LOCKMONEY");
    wallet().SetGold(200);
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    ASSERT_EQ(host->completions, 1);
    // Rearming happens while the player is still on the pad and saves the new price at once. The
    // second sale follows a new step on, and 200 less 5 less 50 leaves 145.
    host->pad.Rearm(50);
    EXPECT_EQ(game::LocalSave::GetInt("LOCKMONEY", -1), 50);
    host->pad.OnPlayerExit();
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    EXPECT_EQ(host->completions, 2);
    EXPECT_EQ(wallet().Gold(), 145);
}

// A saved value that a pad finds when it is set up. For upgrade pads it is stored as the level,
// for the others as the amount owed.
struct StoredCase {
    bool upgrade;
    const char* key;
    int stored;
    int expectOwed;
    int expectLevel;
};

TEST_F(UnlockPadTest, StoredValuesOutOfRangeReadAsTheFullPriceOrTheNearestLevelWithAWarning) {
    // Amounts below zero or above the price of 50 fall back to 50. Levels are moved to the nearest
    // valid one: -2 becomes 0 and owes 5, while 9 becomes 4 and owes 25.
    const std::vector<StoredCase> cases = {
        {false, "OWED_NEG", -30, 50, 0},
        {false, "OWED_BIG", 5000, 50, 0},
        {true, "LV_NEG", -2, 5, 0},
        {true, "LV_BIG", 9, 25, 4},
    };
    for (const StoredCase& c : cases) {
        // Cleared for each row, so a warning about an earlier key cannot count for this one.
        log.Clear();
        PadHost* host = nullptr;
        if (c.upgrade) {
            // The value must be in the save before the pad is made, because Init is where it is
            // read.
            game::LocalSave::SetInt(std::string(c.key) + "LV", c.stored);
            host = UpgradePad(PadKind::Chunked, kProcessPrices, c.key);
            EXPECT_EQ(host->pad.level, c.expectLevel) << c.key;
        } else {
            game::LocalSave::SetInt(c.key, c.stored);
            host = UnlockPadOwing(50, c.key);
        }
        EXPECT_EQ(host->pad.owed, c.expectOwed) << c.key;
        bool warned = false;
        for (const auto& line : log.Lines())
            warned |= line.level == engine::Log::Level::Warning &&
                      line.text.find(c.key) != std::string::npos;
        EXPECT_TRUE(warned) << c.key;
    }
    // A damaged negative amount gives the player no gold: the pad charges the full price.
    PadHost* host = UnlockPadOwing(50, "OWED_NEG");
    wallet().SetGold(10);
    host->pad.OnPlayerEnter();
    Run(kFirstTick);
    EXPECT_EQ(wallet().Gold(), 0);
    EXPECT_EQ(host->pad.owed, 40);
}

TEST_F(UnlockPadTest, OnlyThePlayersBodyWorksAPad) {
    struct Who {
        int layer;
        const char* tag;
        bool counts;
    };
    // Layer and tag must both match: the right tag on layer 7 is refused, and so is layer 3 with
    // another tag.
    for (const Who& w : {Who{3, "Player", true}, Who{7, "Player", false}, Who{3, "Attrack", false},
                         Who{3, "Customer", false}, Who{7, "porter", false}}) {
        engine::GameObject* go = engine::GameObject::Create("visitor");
        go->layer = w.layer;
        go->tag = w.tag;
        auto* collider = go->AddComponent<engine::BoxCollider>();
        EXPECT_EQ(UnlockPad::IsPlayer(collider), w.counts) << w.layer << " " << w.tag;
        PadHost* host = UnlockPadOwing(50, "VISIT");
        // The handler is called directly and no frame is stepped, so the result depends only on
        // the collider passed in and not on physics contacts.
        host->pad.OnTriggerEnter(collider);
        EXPECT_EQ(host->pad.onPad(), w.counts) << w.layer << " " << w.tag;
        go->SetActive(false);
    }
    EXPECT_FALSE(UnlockPad::IsPlayer(nullptr));
}

} // namespace
