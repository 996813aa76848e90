/*
 * Boots a real game session with no player, presses the hiring panel's buttons, and checks the
 * result in four places: the panel's widgets, the worker stations, the wallet and the saved store.
 * Most cases share one fixture, whose Start must run first because it creates the session and
 * fetches the BattleWindow that the helpers use. OpenSlot then sets how many slots are uncovered,
 * SetGold sets the budget, and ShowPage brings the page up so that its buttons can be tapped.
 * Purchases are kept apart by stepping a frame, since two taps within one frame buy only once.
 * Parameterised suites repeat the same flow for prices, refusals, screen sizes, damaged saves and
 * affordability, and a restart case boots twice on one save file.
 */
#include "support/Session.h"
#include "support/TempDir.h"
#include "support/UiTaps.h"

#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/GardenMgr.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/AttrackControl_Farmer.h"
#include "game/workers/EmployControl.h"
#include "game/workers/EmployFarmerControl.h"
#include "game/workers/EmployPorterControl.h"
#include "game/workers/EmploySellerControl.h"
#include "game/workers/FarmerControl.h"
#include "game/workers/PorterControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

using game::BattleWindow;
using game::CurrencyMgr;
using testing_support::kFrame;

using testing_support::Tap;

namespace {

constexpr int kFarmers = BattleWindow::FarmerPage;
constexpr int kPorters = BattleWindow::PorterPage;
constexpr int kSellers = BattleWindow::SellerPage;

// Stored pairs go in before the first frame and so act like an existing save. That frame has
// already run when this returns, so callers can fetch BattleWindow::Instance() straight away.
std::unique_ptr<app::GameSession>
Boot(const std::filesystem::path& save = {}, int width = 1080, int height = 1920,
     const std::vector<std::pair<std::string, int>>& stored = {}) {
    app::SessionOptions options;
    options.savePath = save;
    options.assetRoot = testing_support::GameAssets();
    options.screenWidth = width;
    options.screenHeight = height;
    std::string error;
    auto session = app::GameSession::Create(options, error);
    EXPECT_NE(session, nullptr) << error;
    // The world is built by the first frame, so values stored now are what it starts from.
    for (const auto& [key, value] : stored)
        session->store().SetInt(key, value);
    session->Step(kFrame);
    return session;
}

// Uses activeInHierarchy, so a widget that is switched on but sits under a closed page or panel
// counts as not shown. Checks on activeSelf elsewhere ask only about the object's own switch and
// work with the panel closed. Null counts as not shown.
bool Shown(const engine::GameObject* go) {
    return go && go->activeInHierarchy();
}

bool Shown(const engine::Component* c) {
    return c && Shown(c->gameObject());
}

struct HiringPanelTest : ::testing::Test {
    // Declared before the session so that it already exists when Start boots the game.
    // WarningsNaming depends on this, because the warnings it counts are raised while the save is
    // being read.
    engine::LogCapture log;
    std::unique_ptr<app::GameSession> session;
    // Borrowed from the running game, not owned here. It stays null until Start has run.
    BattleWindow* hud = nullptr;

    void Start(const std::vector<std::pair<std::string, int>>& stored = {}) {
        session = Boot({}, 1080, 1920, stored);
        hud = BattleWindow::Instance();
        ASSERT_NE(hud, nullptr);
    }
    // The count is how many slots are open from the first one on, not a slot index: a count of 2
    // uncovers slots 0 and 1. The covers are redrawn by the closing ReSetEmployUI, so call this
    // rather than setting a count alone.
    void OpenSlot(int page, int count) {
        switch (page) {
        case kFarmers:
            hud->LockFarmerNum = count;
            break;
        case kPorters:
            hud->SetLockPorterNum(count);
            break;
        default:
            hud->SetLockSellerNum(count);
            break;
        }
        hud->ReSetEmployUI();
    }
    // Opens the panel on `page` through its buttons, as a player would.
    void ShowPage(int page) {
        // The worker button is a toggle, so tapping it while the panel is open would close the
        // panel and leave the page button below out of reach.
        if (!hud->IsEmployOpen())
            Tap(hud->WorkerBtn);
        Tap(hud->btnPage[static_cast<size_t>(page)]);
    }
    // Slots count from 0 here, while the store's keys count from 1: slot 0 of the farmers is saved
    // under FARMEREMPLOYLV1.
    const game::EmploySlotView& View(int page, int slot) const {
        return hud->SlotViews(page)[static_cast<size_t>(slot)];
    }
    // Looks only at direct children of the HUD object that are switched on, so a tip that remains
    // in the tree but is hidden does not count.
    int ShownTips() const {
        int n = 0;
        for (auto& child : hud->gameObject()->children())
            if (child->name == "TipBG(Clone)" && child->activeSelf())
                ++n;
        return n;
    }
    // Matches the key as a substring of the warning text, so a longer key that contains this one
    // would be counted as well.
    int WarningsNaming(const std::string& key) const {
        int n = 0;
        for (const auto& line : log.Lines())
            if (line.level == engine::Log::Level::Warning &&
                line.text.find(key) != std::string::npos)
                ++n;
        return n;
    }
};

} // namespace

TEST_F(HiringPanelTest, ANewGameOffersEverySlotAtItsHirePriceBehindItsCover) {
    Start();
    struct Row {
        int page;
        int slot;
        const char* price;
    };
    // Prices rise from slot to slot within a page, so each page is sampled at its first slot and
    // at a later one. The prices must be filled in even though the covers are still on.
    const Row rows[] = {{kFarmers, 0, "200"}, {kFarmers, 3, "500"},  {kPorters, 0, "200"},
                        {kPorters, 4, "600"}, {kSellers, 0, "2000"}, {kSellers, 1, "3000"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "page " << r.page << " slot " << r.slot);
        const auto& v = View(r.page, r.slot);
        EXPECT_EQ(hud->Station(r.page, r.slot)->EmployLv(), 0);
        EXPECT_EQ(v.employ_num->text, r.price);
        EXPECT_TRUE(v.employ->gameObject()->activeSelf());
        EXPECT_FALSE(v.uplv->gameObject()->activeSelf());
        EXPECT_FALSE(v.Max->activeSelf());
    }
    // The covers are checked on the whole of each page, not just on the sampled rows.
    for (int page : {kFarmers, kPorters, kSellers})
        for (const auto& v : hud->SlotViews(page))
            EXPECT_TRUE(v.Lock->activeSelf()) << "page " << page;
    EXPECT_FALSE(hud->IsEmployOpen());
}

TEST_F(HiringPanelTest, EachUnlockUncoversTheNextSlotAndStoresTheCount) {
    Start();
    game::GardenMgr::Instance().AddCocoa(); // the first tree bought opens farmer slot 1
    EXPECT_EQ(hud->LockFarmerNum, 1);
    // Porter and seller counts go up through their setters, which also save them; the store checks
    // at the end rely on that.
    hud->SetLockPorterNum(hud->LockPorterNum() + 1);
    hud->SetLockSellerNum(hud->LockSellerNum() + 1);
    hud->ReSetEmployUI();
    for (int page : {kFarmers, kPorters, kSellers}) {
        EXPECT_FALSE(View(page, 0).Lock->activeSelf()) << "page " << page;
        EXPECT_TRUE(View(page, 1).Lock->activeSelf()) << "page " << page;
    }
    // The default of -1 tells a key that was never written apart from a stored 0.
    EXPECT_EQ(session->store().GetInt("LOCKPORTERNUM", -1), 1);
    EXPECT_EQ(session->store().GetInt("LOCKSELLERNUM", -1), 1);
}

TEST_F(HiringPanelTest, OpeningALineAndBuyingACounterUncoverAPorterAndASellerSlot) {
    // The save starts with one porter slot already open and no seller slot, so a single unlock of
    // each kind must give exactly 2 and 1.
    Start({{"GARDENLV", 1}, {"FACTORYLV", 1}, {"ISLOCK1", 0}, {"LOCKPORTERNUM", 1}});
    ASSERT_EQ(hud->UnlockedSlots(kPorters), 1);
    ASSERT_EQ(hud->UnlockedSlots(kSellers), 0);
    game::FactoryMgr::Instance().FactoryControls.at(1)->SetisLock(false);
    // Only one seller slot may come out of these two calls, although the counter level is set
    // twice.
    game::MarketMgr::Instance().SetcounterLv(0); // the first counter's pad shows
    game::MarketMgr::Instance().SetcounterLv(1); // and it is bought
    // ReSetEmployUI is not called here, so the unlocks themselves have to bring the covers up to
    // date.
    EXPECT_EQ(hud->UnlockedSlots(kPorters), 2);
    EXPECT_EQ(hud->UnlockedSlots(kSellers), 1);
    EXPECT_FALSE(View(kPorters, 1).Lock->activeSelf()) << "drawn at once";
    EXPECT_TRUE(View(kPorters, 2).Lock->activeSelf());
    EXPECT_FALSE(View(kSellers, 0).Lock->activeSelf());
    EXPECT_EQ(session->store().GetInt("LOCKPORTERNUM", -1), 2);
    EXPECT_EQ(session->store().GetInt("LOCKSELLERNUM", -1), 1);
}

TEST_F(HiringPanelTest, HiresAreSpendingInTheLedgerFiledByKindOfWorker) {
    // A store that never kept a ledger opens it at the wallet it has.
    Start({{"Gold", 3000}});
    // Slots are opened on all three pages first, since a covered slot would take the tap meant for
    // its hire button.
    for (int page : {kFarmers, kPorters, kSellers})
        OpenSlot(page, 1);
    for (int page : {kFarmers, kPorters, kSellers}) {
        ShowPage(page);
        Tap(View(page, 0).employ);
        // Puts each hire in a frame of its own, so none is dropped as a second tap in the same
        // frame.
        session->Step(kFrame);
    }
    Tap(View(kSellers, 0).uplv); // 2500 more than the 600 left: refused, nothing recorded
    const game::GoldLedger& ledger = CurrencyMgr::Instance().ledger;
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 3000 - 200 - 200 - 2000);
    // The ledger works out its own balance from what was recorded. Gold that moved without an
    // entry, or an entry without gold moving, would make the two differ.
    EXPECT_EQ(ledger.Expected(), CurrencyMgr::Instance().Gold());
    nlohmann::json d;
    ledger.Dump(d, CurrencyMgr::Instance().Gold());
    EXPECT_EQ(d["spent"]["hire.farmer"], 200);
    EXPECT_EQ(d["spent"]["hire.porter"], 200);
    EXPECT_EQ(d["spent"]["hire.seller"], 2000);
    // The running total is saved per kind of worker. Had the refused upgrade been recorded, this
    // would read 4500 instead of 2000.
    EXPECT_EQ(session->store().GetInt("ledger.spent.hire.seller", -1), 2000);
}

// One kind of worker with its full price list. The number of payments equals the level cap,
// because the hire itself gives level 1. The effects list is one longer: entry 0 is the text
// before the hire and entry step + 1 the text after that payment.
struct StepPrices {
    const char* name;
    int page;
    std::vector<int> paid; // slot 1, from the hire to the cap
    // What the panel says the worker does before the hire and after each step
    std::vector<std::string> effects;
};

struct HiringPanelPriceTest : HiringPanelTest, ::testing::WithParamInterface<StepPrices> {};

TEST_P(HiringPanelPriceTest, SlotOneCostsItsTableFromHireToTheCapWhereOnlyTheMarkerShows) {
    const StepPrices& c = GetParam();
    Start();
    OpenSlot(c.page, 1);
    // Far more than the dearest list adds up to (8100 for the seller), so no step can fail for
    // lack of gold.
    CurrencyMgr::Instance().SetGold(100000);
    ShowPage(c.page);
    const auto& v = View(c.page, 0);
    ASSERT_EQ(c.effects.size(), c.paid.size() + 1);
    EXPECT_EQ(v.efficiency->text, c.effects[0]) << "before the hire";
    for (size_t step = 0; step < c.paid.size(); ++step) {
        const int before = CurrencyMgr::Instance().Gold();
        // The hire button serves only the first payment; from level 1 on, the upgrade button takes
        // its place.
        Tap(step == 0 ? v.employ : v.uplv);
        EXPECT_EQ(before - CurrencyMgr::Instance().Gold(), c.paid[step]) << "step " << step;
        // Needed before the next tap, which would otherwise fall in the same frame and buy
        // nothing.
        session->Step(kFrame);
        EXPECT_EQ(v.efficiency->text, c.effects[step + 1]) << "step " << step;
    }
    game::EmployControl* station = hud->Station(c.page, 0);
    EXPECT_EQ(station->EmployLv(), station->LvMax);
    EXPECT_TRUE(station->IsMax());
    // No further step exists at the cap, and the store marks that with a price of 0.
    EXPECT_EQ(session->store().GetInt(station->priceKey, -1), 0);
    EXPECT_FALSE(Shown(v.employ));
    EXPECT_FALSE(Shown(v.uplv));
    EXPECT_TRUE(Shown(v.Max));
    // At the cap a further tap where the buttons stood buys nothing.
    const int before = CurrencyMgr::Instance().Gold();
    // Calls the handler directly, because the hidden button can no longer pass a tap on to it.
    hud->OnUpgradeBtn(c.page, 0);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), before);
}

// Hiring does not change the effect text, so the first two entries of each list are the same. For
// the porter, 200 hires at level 1 carrying 1, 600 more gives level 2 carrying 2, and the fifth
// payment of 2000 reaches level 5 carrying 5.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HiringPanelPriceTest,
    ::testing::Values(StepPrices{"Farmer",
                                 kFarmers,
                                 {200, 500, 700, 1000, 1400, 1600},
                                 {"Pods a blow:\n1", "Pods a blow:\n1", "Pods a blow:\n1 to 2",
                                  "Pods a blow:\n1 to 3", "Pods a blow:\n1 to 4",
                                  "Pods a blow:\n1 to 5", "Pods a blow:\n1 to 6"}},
                      StepPrices{"Porter",
                                 kPorters,
                                 {200, 600, 1000, 1500, 2000},
                                 {"Carries:\n1", "Carries:\n1", "Carries:\n2", "Carries:\n3",
                                  "Carries:\n4", "Carries:\n5"}},
                      StepPrices{"Seller",
                                 kSellers,
                                 {2000, 2500, 3600},
                                 {"Checkout:\n100%", "Checkout:\n100%", "Checkout:\n180%",
                                  "Checkout:\n220%"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the boundary of the price test: 200 gold against a price of 200 must buy, not fall one
// short. After the purchase the slot shows and saves the price of the next step, 500, rather than
// the one just paid.
TEST_F(HiringPanelTest, HiringWithExactlyThePriceLeavesNoGoldAndShowsTheFirstLevel) {
    Start();
    OpenSlot(kFarmers, 1);
    CurrencyMgr::Instance().SetGold(200);
    ShowPage(kFarmers);
    const auto& v = View(kFarmers, 0);
    Tap(v.employ);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 0);
    EXPECT_FALSE(Shown(v.employ));
    EXPECT_TRUE(Shown(v.uplv));
    EXPECT_EQ(v.uplv_lv->text, "Lv 1");
    EXPECT_EQ(v.uplv_num->text, "500");
    EXPECT_EQ(v.efficiency->text, "Pods a blow:\n1");
    EXPECT_EQ(session->store().GetInt("FARMEREMPLOYLV1", -1), 1);
    EXPECT_EQ(session->store().GetInt("FARMEREMPLOYMONEY1", -1), 500);
}

// One reason for a hire to be turned down. The unlocked field is a count of open porter slots, and
// tips is how many tips may be visible after two attempts.
struct Refusal {
    const char* name;
    int gold;
    int unlocked;
    bool throughCover; // tapped where the slot shows, so the cover (if any) takes it
    int tips;
};

struct HiringPanelRefusalTest : HiringPanelTest, ::testing::WithParamInterface<Refusal> {};

TEST_P(HiringPanelRefusalTest, ARefusedHireBuysNothingAndTakesNoGold) {
    const Refusal& c = GetParam();
    Start();
    OpenSlot(kPorters, c.unlocked);
    CurrencyMgr::Instance().SetGold(c.gold);
    ShowPage(kPorters);
    // Tries twice with a frame after each, so the second refusal has the same cause as the first
    // and is not merely a second tap in one frame. It also shows that repeated refusals do not
    // pile up tips.
    for (int tap = 0; tap < 2; ++tap) {
        if (c.throughCover)
            Tap(View(kPorters, 0).employ);
        else
            hud->OnEmployBtn(kPorters, 0);
        session->Step(kFrame);
    }
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), c.gold);
    EXPECT_EQ(hud->Station(kPorters, 0)->EmployLv(), 0);
    EXPECT_EQ(hud->employPorterControls[0]->Porter, nullptr);
    // The level key must not exist at all; a refusal that wrote a 0 would fail here.
    EXPECT_FALSE(session->store().HasKey("PORTEREMPLOYLV1"));
    EXPECT_EQ(ShownTips(), c.tips);
}

// 199 is one short of the 200 hire price. The locked cases hold 5000, so the lock alone can be
// what stops them, once by the cover taking the tap and once by the handler refusing a direct
// call. Neither shows a tip.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiringPanelRefusalTest,
    ::testing::Values(Refusal{"TooLittleGoldTwiceShowsOneTip", 199, 1, true, 1},
                      Refusal{"LockedSlotTakesTheTapOnItsCover", 5000, 0, true, 0},
                      Refusal{"LockedSlotRefusesAStrayTap", 5000, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the limit of one purchase a frame, a quick double tap would hire and upgrade at once,
// ending at level 2 with 9300. Here the first frame stops at 10000 - 200 = 9800, and the 500
// upgrade goes through only in the next frame.
TEST_F(HiringPanelTest, TwoTapsInOneFrameBuyOnceAndTheNextFrameMayUpgrade) {
    Start();
    OpenSlot(kFarmers, 1);
    CurrencyMgr::Instance().SetGold(10000);
    ShowPage(kFarmers);
    const auto& v = View(kFarmers, 0);
    Tap(v.employ);
    Tap(v.employ); // the upgrade button now stands where hire was
    EXPECT_EQ(hud->Station(kFarmers, 0)->EmployLv(), 1);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 9800);
    session->Step(kFrame);
    Tap(v.uplv);
    EXPECT_EQ(hud->Station(kFarmers, 0)->EmployLv(), 2);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 9300);
}

struct Screen {
    const char* name;
    int width;
    int height;
};

// Stands apart from the shared fixture because it boots at its own screen size rather than at 1080
// by 1920.
struct HiringPanelScreenTest : ::testing::TestWithParam<Screen> {};

TEST_P(HiringPanelScreenTest, TheButtonsAnswerTapsAtThisScreenSize) {
    const Screen& c = GetParam();
    auto session = Boot({}, c.width, c.height);
    BattleWindow* hud = BattleWindow::Instance();
    ASSERT_NE(hud, nullptr);
    Tap(hud->WorkerBtn);
    ASSERT_TRUE(hud->IsEmployOpen());
    EXPECT_TRUE(Shown(hud->ListPage[0]));

    Tap(hud->btnPage[2]);
    EXPECT_TRUE(Shown(hud->ListPage[2]));
    EXPECT_FALSE(Shown(hud->ListPage[0]));
    EXPECT_TRUE(Shown(hud->Select[2]));
    EXPECT_FALSE(Shown(hud->UnSelect[2]));

    // Opens both slots tapped below; a cover left on either would take the tap.
    hud->SetLockSellerNum(2);
    hud->ReSetEmployUI();
    // Tapping a slot highlights it alone.
    const auto& sellers = hud->SlotViews(kSellers);
    // Goes from slot 1 back to slot 0, so the highlight has to move in both directions.
    for (size_t tapped : {1u, 0u}) {
        Tap(sellers[tapped].slot);
        EXPECT_TRUE(Shown(sellers[tapped].select2));
        EXPECT_FALSE(Shown(sellers[1 - tapped].select2));
    }
    CurrencyMgr::Instance().SetGold(2000);
    Tap(hud->SlotViews(kSellers)[0].employ);
    EXPECT_EQ(hud->Station(kSellers, 0)->EmployLv(), 1);
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 0);

    Tap(hud->WorkerStatusClose);
    EXPECT_FALSE(hud->IsEmployOpen());
    // The first tap opens the panel again and the second closes it, which shows that the button
    // works as a toggle.
    Tap(hud->WorkerBtn);
    Tap(hud->WorkerBtn);
    EXPECT_FALSE(hud->IsEmployOpen());
}

INSTANTIATE_TEST_SUITE_P(Phones, HiringPanelScreenTest,
                         ::testing::Values(Screen{"Small", 540, 960}, Screen{"Full", 1080, 1920}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiringPanelTest, TheOpenPanelTakesThePointerSoTheCharacterStaysPut) {
    Start();
    // The closed round is the control: the same drag must move the character there, or standing
    // still with the panel open would prove nothing.
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "panel open" : "panel closed");
        if (open != hud->IsEmployOpen())
            Tap(hud->WorkerBtn);
        engine::GameObject* player = game::PlayerMgr::Instance().Player;
        ASSERT_NE(player, nullptr);
        const glm::vec3 before = player->transform().position();
        // A drag across the middle of the screen, over the panel's card when it is open.
        const glm::vec2 from = engine::UIScreen::Size() / 2;
        engine::EventSystem::PointerDown(from);
        // The pointer moves 4 units further from its start each frame, ending 120 away, with the
        // game stepped every time so that the character has time to walk.
        for (int f = 1; f <= 30; ++f) {
            engine::EventSystem::PointerDrag(from + glm::vec2(0.0f, 4.0f * static_cast<float>(f)));
            session->Step(kFrame);
        }
        // Measured before the pointer is released. The half-unit threshold keeps a slight shift
        // from counting as walking.
        const bool moved = glm::length(player->transform().position() - before) > 0.5f;
        engine::EventSystem::PointerUp(from);
        // Lets the game handle the release before the next round begins.
        session->Step(kFrame);
        EXPECT_EQ(moved, !open);
    }
}

TEST(HiringRestartTest, EveryHiredWorkerComesBackWithItsLevel) {
    testing_support::TempDir dir;
    const auto file = dir / "prefs.sqlite3";
    {
        // The inner block ends this session before the same file is opened again, so what the
        // second boot knows can only have come from the store.
        auto session = Boot(file);
        BattleWindow* hud = BattleWindow::Instance();
        game::GardenMgr::Instance().AddCocoa();
        game::GardenMgr::Instance().AddCocoa();
        hud->SetLockPorterNum(1);
        hud->SetLockSellerNum(1);
        hud->ReSetEmployUI();
        CurrencyMgr::Instance().SetGold(100000);
        // Each entry is one purchase. Farmer slot 0 appears three times, a hire and two upgrades,
        // and so ends at level 3; porter slot 0 ends at level 2; the other two slots are only
        // hired.
        const std::pair<int, int> taps[] = {{kFarmers, 0}, {kFarmers, 0}, {kFarmers, 0},
                                            {kFarmers, 1}, {kPorters, 0}, {kPorters, 0},
                                            {kSellers, 0}};
        // Picks hire or upgrade from the station's current level and steps a frame after each,
        // because a second purchase in the same frame would be ignored.
        for (auto [page, slot] : taps) {
            if (hud->Station(page, slot)->EmployLv() == 0)
                hud->OnEmployBtn(page, slot);
            else
                hud->OnUpgradeBtn(page, slot);
            session->Step(kFrame);
        }
    }
    auto session = Boot(file);
    BattleWindow* hud = BattleWindow::Instance();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->LockFarmerNum, 2);
    EXPECT_EQ(hud->LockPorterNum(), 1);
    EXPECT_EQ(hud->LockSellerNum(), 1);

    // The price is that of the next step, not the last one paid.
    struct Expect {
        int page;
        int slot;
        int level;
        int price;
    };
    // Farmer slot 0 at level 3 asks 1000, the fourth entry in its price list. The last row is a
    // porter slot that was never hired: it must come back at level 0, asking its hire price of
    // 300, with no worker.
    for (const Expect& e :
         {Expect{kFarmers, 0, 3, 1000}, Expect{kFarmers, 1, 1, 750}, Expect{kPorters, 0, 2, 1000},
          Expect{kSellers, 0, 1, 2500}, Expect{kPorters, 1, 0, 300}}) {
        SCOPED_TRACE(testing::Message() << "page " << e.page << " slot " << e.slot);
        game::EmployControl* station = hud->Station(e.page, e.slot);
        EXPECT_EQ(station->EmployLv(), e.level);
        EXPECT_EQ(station->EmployMoney(), e.price);
        EXPECT_EQ(station->Worker() != nullptr, e.level > 0);
    }
    engine::GameObject* gardenF = game::GardenMgr::Instance().GardenF;
    auto* farmer = hud->employFarmerControls[0]->farmerControl;
    ASSERT_NE(farmer, nullptr);
    EXPECT_EQ(farmer->gameObject()->parent(), gardenF);
    EXPECT_EQ(farmer->bh, 1);
    EXPECT_FLOAT_EQ(hud->employFarmerControls[0]->m_Agent->speed, 4.5f);
    ASSERT_NE(farmer->attrackControl_Farmer, nullptr);
    // The restored level has to reach the worker itself, not just the panel: 3 for the level 3
    // farmer here, and a load of 2 for the level 2 porter below.
    EXPECT_EQ(farmer->attrackControl_Farmer->OnceAttrackTimes, 3);
    EXPECT_EQ(hud->employFarmerControls[1]->farmerControl->bh, 2);
    auto* porter = hud->employPorterControls[0]->porterControl;
    ASSERT_NE(porter, nullptr);
    EXPECT_EQ(porter->bh, 1);
    EXPECT_EQ(porter->maxNum, 2);
    EXPECT_FLOAT_EQ(hud->employPorterControls[0]->m_Agent->speed, 4.0f);
    engine::GameObject* seller = hud->employSellerControls[0]->Seller;
    ASSERT_NE(seller, nullptr);
    EXPECT_EQ(seller->transform().position(), glm::vec3(6.5f, 0.0f, -9.3f));
    // The panel draws the restored levels.
    EXPECT_EQ(hud->SlotViews(kFarmers)[0].uplv_lv->text, "Lv 3");
    EXPECT_TRUE(hud->SlotViews(kFarmers)[0].uplv->gameObject()->activeSelf());
    // And back at work: the first farmer is off to its tree within its first second.
    testing_support::RunFor(*session, 1.0f);
    EXPECT_EQ(farmer->farmerCondition, game::FarmerCondition::AttrackTree);
}

// One stored value that is out of range or does not fit its price table, and the state the slot
// and page must have after loading.
struct Damaged {
    const char* name;
    const char* key;
    int stored;
    int page;
    int slot;
    int level;    // what the slot then holds
    int unlocked; // open slots on that page
};

struct HiringDamagedStoreTest : HiringPanelTest, ::testing::WithParamInterface<Damaged> {};

TEST_P(HiringDamagedStoreTest, AValueOutOfRangeReadsAsTheNearestSoundOneWithOneWarning) {
    const Damaged& c = GetParam();
    // The bad value is in the store before the first frame, so it goes through the normal loading
    // path.
    Start({{c.key, c.stored}});
    EXPECT_EQ(WarningsNaming(c.key), 1);
    game::EmployControl* station = hud->Station(c.page, c.slot);
    EXPECT_EQ(station->EmployLv(), c.level);
    // The price must agree with the level that was loaded. A stored seller price of 5 at level 0
    // therefore becomes the 2000 of the table.
    EXPECT_EQ(station->EmployMoney(), station->PriceOf(c.level));
    EXPECT_EQ(station->Worker() != nullptr, c.level > 0);
    EXPECT_EQ(hud->UnlockedSlots(c.page), c.unlocked);
    // Play goes on from there: the slot hires or upgrades at its table price.
    OpenSlot(c.page, std::max(c.unlocked, c.slot + 1));
    CurrencyMgr::Instance().SetGold(100000);
    // A level of 99 is cut to the farmer's cap of 6, where nothing is left to buy, so that case
    // skips the purchase.
    if (!station->IsMax()) {
        // Read before buying, because a purchase moves the station on to the price of its next
        // step.
        const int price = station->EmployMoney();
        if (c.level == 0)
            hud->OnEmployBtn(c.page, c.slot);
        else
            hud->OnUpgradeBtn(c.page, c.slot);
        EXPECT_EQ(CurrencyMgr::Instance().Gold(), 100000 - price);
    }
    // Runs the game on for a while, so that a worker built from the corrected values also has to
    // act.
    for (int f = 0; f < 30; ++f)
        session->Step(kFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HiringDamagedStoreTest,
    ::testing::Values(Damaged{"LevelAboveTheCap", "FARMEREMPLOYLV1", 99, kFarmers, 0, 6, 0},
                      Damaged{"NegativeLevel", "PORTEREMPLOYLV2", -4, kPorters, 1, 0, 0},
                      Damaged{"CheapPrice", "SELLEREMPLOYMONEY1", 5, kSellers, 0, 0, 0},
                      Damaged{"NegativePrice", "FARMEREMPLOYMONEY2", -300, kFarmers, 1, 0, 0},
                      Damaged{"MorePorterSlotsThanLines", "LOCKPORTERNUM", 40, kPorters, 0, 0, 5},
                      Damaged{"NegativeSellerSlots", "LOCKSELLERNUM", -1, kSellers, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A buy button greyed: a grey fill and the price dimmer than the button's own writing.
bool Greyed(const engine::Button* button, const engine::Text* price) {
    const glm::vec4 fill = button->gameObject()->GetComponent<engine::Image>()->color;
    // The spread between the strongest and weakest colour channel is 0 for a pure grey and grows
    // with colour. The limits of 0.05 here and 0.2 in Bright leave a gap, so a half-changed button
    // passes as neither.
    const float chroma = std::max({fill.r, fill.g, fill.b}) - std::min({fill.r, fill.g, fill.b});
    return chroma < 0.05f && price->color.a < 0.8f;
}

// A buy button in its own colours: a coloured fill and the price at full strength.
bool Bright(const engine::Button* button, const engine::Text* price) {
    const glm::vec4 fill = button->gameObject()->GetComponent<engine::Image>()->color;
    const float chroma = std::max({fill.r, fill.g, fill.b}) - std::min({fill.r, fill.g, fill.b});
    return chroma > 0.2f && price->color.a == 1.0f;
}

struct AffordCase {
    const char* name;
    int page;
    int hire;    // slot 1's hire price
    int upgrade; // and its first level-up's
};

struct HiringPanelAffordTest : HiringPanelTest, ::testing::WithParamInterface<AffordCase> {};

} // namespace

TEST_P(HiringPanelAffordTest, BuyButtonsAndTheBadgeFollowWhatTheGoldCovers) {
    const AffordCase& c = GetParam();
    Start();
    OpenSlot(c.page, 1);
    const auto& v = View(c.page, 0);
    engine::GameObject* badge = hud->workerBadge;
    ASSERT_NE(badge, nullptr);
    auto& wallet = CurrencyMgr::Instance();

    // No frame is stepped between setting the gold and the checks, so SetGold itself has to
    // refresh the buttons and the badge.
    wallet.SetGold(c.hire - 1);
    EXPECT_TRUE(Greyed(v.employ, v.employ_num));
    EXPECT_FALSE(Shown(badge));
    wallet.SetGold(c.hire);
    EXPECT_TRUE(Bright(v.employ, v.employ_num)) << "bright as soon as the gold covers it";
    EXPECT_TRUE(Shown(badge));
    wallet.SetGold(c.hire - 1);
    EXPECT_TRUE(Greyed(v.employ, v.employ_num)) << "and grey again when it no longer does";
    EXPECT_FALSE(Shown(badge));

    // Hiring with one gold short of hire and level-up together: the level-up is out of reach.
    wallet.SetGold(c.hire + c.upgrade - 1);
    // For the farmer the wallet holds 200 + 500 - 1 = 699, so the hire leaves 499, one short of
    // the first upgrade.
    ShowPage(c.page);
    Tap(v.employ);
    ASSERT_EQ(hud->Station(c.page, 0)->EmployLv(), 1);
    EXPECT_TRUE(Greyed(v.uplv, v.uplv_num));
    EXPECT_FALSE(Shown(badge));
    EXPECT_EQ(v.uplv_lv->color, glm::vec4(0.85f, 0.45f, 0.1f, 1.0f))
        << "the level beside the button keeps its colour";
    wallet.SetGold(c.upgrade);
    EXPECT_TRUE(Bright(v.uplv, v.uplv_num));
    EXPECT_TRUE(Shown(badge));
    // A greyed button still answers a tap with the tip that the gold is short.
    wallet.SetGold(c.upgrade - 1);
    // Moves to a new frame so that the tap is judged on the gold, not dropped as a second tap in
    // the frame of the hire.
    session->Step(kFrame);
    Tap(v.uplv);
    EXPECT_EQ(hud->Station(c.page, 0)->EmployLv(), 1);
    EXPECT_EQ(ShownTips(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HiringPanelAffordTest,
                         ::testing::Values(AffordCase{"Farmer", kFarmers, 200, 500},
                                           AffordCase{"Porter", kPorters, 200, 600},
                                           AffordCase{"Seller", kSellers, 2000, 2500}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Only farmer slots are opened in these cases, so the other two pages, still covered, cannot light
// the badge.
struct BadgeCase {
    const char* name;
    std::vector<std::pair<std::string, int>> stored;
    int farmerSlots; // open
    int gold;
    bool badge;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BadgeCase. It makes reports show the case's name in place of its raw contents.
void PrintTo(const BadgeCase& c, std::ostream* os) {
    *os << c.name;
}

struct WorkersBadgeTest : HiringPanelTest, ::testing::WithParamInterface<BadgeCase> {};

} // namespace

TEST_P(WorkersBadgeTest, ShowsOnlyWhileAnOpenSlotsNextStepIsWithinReach) {
    const BadgeCase& c = GetParam();
    Start(c.stored);
    OpenSlot(kFarmers, c.farmerSlots);
    CurrencyMgr::Instance().SetGold(c.gold);
    EXPECT_EQ(Shown(hud->workerBadge), c.badge);
}

// A covered slot never counts, even with 100000 gold, and neither does one at its cap. In the last
// case slot 1 is at its cap and slot 2 asks 300, so exactly 300 gold is enough to show the badge.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkersBadgeTest,
    ::testing::Values(BadgeCase{"EveryCoveredSlotAffordable", {}, 0, 100000, false},
                      BadgeCase{"OpenSlotAffordable", {}, 1, 200, true},
                      BadgeCase{"OpenSlotOutOfReach", {}, 1, 199, false},
                      BadgeCase{"OnlySlotAtTheCap",
                                {{"FARMEREMPLOYLV1", 6}, {"FARMEREMPLOYMONEY1", 0}},
                                1,
                                100000,
                                false},
                      BadgeCase{"SecondSlotAffordableBesideOneAtTheCap",
                                {{"FARMEREMPLOYLV1", 6}, {"FARMEREMPLOYMONEY1", 0}},
                                2,
                                300,
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HiringPanelStartTest, TheBadgeShowsAtStartForAStoredBalanceThatCoversAHire) {
    // The wallet reads its balance after the panel is built, so the look must follow it then.
    auto session = Boot({}, 1080, 1920, {{"EMPLOYOBJ", 1}, {"GARDENLV", 1}, {"Gold", 250}});
    BattleWindow* hud = BattleWindow::Instance();
    ASSERT_NE(hud, nullptr);
    // The stored garden level of 1 is what opens this farmer slot; no unlock is made by hand.
    ASSERT_EQ(hud->UnlockedSlots(kFarmers), 1);
    EXPECT_TRUE(Shown(hud->workerBadge));
    EXPECT_TRUE(Bright(hud->SlotViews(kFarmers)[0].employ, hud->SlotViews(kFarmers)[0].employ_num));
    // 250 gold covers the 200 of the first slot but not the 300 of the second, so one boot shows
    // both looks.
    EXPECT_TRUE(Greyed(hud->SlotViews(kFarmers)[1].employ, hud->SlotViews(kFarmers)[1].employ_num))
        << "slot 2 asks 300 under its cover";
}
