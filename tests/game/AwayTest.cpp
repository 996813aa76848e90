// Time away from the game: how long counts, what it is worth, that it is paid once, and the card
// that greets the player back.
#include "support/Session.h"
#include "support/StoreLedger.h"
#include "support/TempDir.h"
#include "support/TimeOfDay.h"

#include "app/headless/BusinessAlone.h"
#include "game/boot/AwayMgr.h"
#include "game/currency/CurrencyMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/ui/WelcomeBackWindow.h"
#include "game/ui/WindowMgr.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/log/Log.h"
#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using game::AwayMgr;
using game::AwayTime;
using testing_support::FixedWallClock;

constexpr int64_t kLastSeen = 1'800'000'000; // when the store was last played
constexpr int64_t kHour = 3600;

// One absence and its expected outcome, in seconds. A value in forced replaces the absence worked
// out from lastSeen and now.
struct TimeCase {
    const char* name;
    std::optional<int64_t> lastSeen;
    int64_t now;
    std::optional<int64_t> forced;
    AwayTime::Kind kind;
    int64_t paid;
    bool capped;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

struct AwayTimeTest : ::testing::TestWithParam<TimeCase> {};

TEST_P(AwayTimeTest, PaysFromAMinuteUpToTheCapAndNothingForAClockSetBack) {
    const TimeCase& c = GetParam();
    game::AwaySettings settings; // a cap of 2 h, a minimum of a minute
    // Both times are passed in, so no store, session or clock is needed to test the rule.
    const AwayTime t = AwayMgr::Measure(c.lastSeen, c.now, settings, c.forced);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.paid, c.paid);
    EXPECT_EQ(t.capped, c.capped);
}

// The edges matter most here. 60 s is paid and 59 s is not; three hours, 10800 s, are cut to 7200
// and marked as capped. Subtracting INT64_MIN from a positive time does not fit in 64 bits, so
// that absence has to reach the cap without overflowing. The forced case has no real absence at
// all, yet pays its 5000 s in full, being under the cap.
INSTANTIATE_TEST_SUITE_P(
    Absences, AwayTimeTest,
    ::testing::Values(
        TimeCase{"NeverPlayed", std::nullopt, kLastSeen, {}, AwayTime::Kind::NeverSeen, 0, false},
        TimeCase{"AnHour", kLastSeen, kLastSeen + kHour, {}, AwayTime::Kind::Paid, kHour, false},
        TimeCase{"ExactlyAMinute", kLastSeen, kLastSeen + 60, {}, AwayTime::Kind::Paid, 60, false},
        TimeCase{"UnderAMinute", kLastSeen, kLastSeen + 59, {}, AwayTime::Kind::TooShort, 0, false},
        TimeCase{"ThreeHours",
                 kLastSeen,
                 kLastSeen + 3 * kHour,
                 {},
                 AwayTime::Kind::Paid,
                 2 * kHour,
                 true},
        TimeCase{
            "ADayBack", kLastSeen, kLastSeen - 24 * kHour, {}, AwayTime::Kind::ClockBack, 0, false},
        TimeCase{"FarFuture", kLastSeen, INT64_MAX, {}, AwayTime::Kind::Paid, 2 * kHour, true},
        TimeCase{"FromTheEpoch", INT64_MIN, kLastSeen, {}, AwayTime::Kind::Paid, 2 * kHour, true},
        TimeCase{"ForcedOverTheStore", kLastSeen, kLastSeen, 5000, AwayTime::Kind::Paid, 5000,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AwayGold, IsWhatTheMeasuredStretchEarnedScaledToTheTimePaidFor) {
    // 300 s of frames of 0.05 s add up to a hair over 300 s; an hour still pays 12 times over.
    game::BusinessAlone alone{300.00000000000006, 19410, 0, 0, 0};
    // 3600 / 300 is 12, and 12 * 19410 is 232920. Plain truncation of the slightly smaller
    // quotient would lose a coin.
    EXPECT_EQ(AwayMgr::GoldFor(alone, kHour), 232920);
    EXPECT_EQ(AwayMgr::GoldFor(alone, 0), 0);
    alone.gold = 0;
    EXPECT_EQ(AwayMgr::GoldFor(alone, kHour), 0);
    alone = {300, 1000000000, 0, 0, 0};
    // 7200 / 300 is 24, so the product is 24,000,000,000, far beyond an int. The result has to be
    // limited before it is converted.
    EXPECT_EQ(AwayMgr::GoldFor(alone, 2 * kHour), std::numeric_limits<int>::max())
        << "more than a wallet holds is what it holds";
}

// Everything bought and a worker on every slot.
const std::map<std::string, int> kStaffed = {
    {"GARDENLV", 6},        {"FACTORYLV", 5},        {"ISLOCK1", 0},         {"ISLOCK2", 0},
    {"ISLOCK3", 0},         {"ISLOCK4", 0},          {"ISLOCK5", 0},         {"COCOANUM", 100},
    {"CHOCOLATENUM1", 6},   {"CHOCOLATENUM2", 4},    {"CHOCOLATENUM3", 3},   {"CHOCOLATENUM4", 2},
    {"CHOCOLATENUM5", 1},   {"COUNTERLV", 2},        {"ENDNOW", 1},          {"EMPLOYOBJ", 3},
    {"LOCKPORTERNUM", 5},   {"LOCKSELLERNUM", 2},    {"PORTEREMPLOYLV1", 1}, {"PORTEREMPLOYLV2", 1},
    {"PORTEREMPLOYLV3", 1}, {"PORTEREMPLOYLV4", 1},  {"PORTEREMPLOYLV5", 1}, {"FARMEREMPLOYLV1", 1},
    {"FARMEREMPLOYLV2", 1}, {"FARMEREMPLOYLV3", 1},  {"SELLEREMPLOYLV1", 1}, {"SELLEREMPLOYLV2", 1},
    {"Gold", 5000},         {"ledger.opening", 5000}};

// Gives each test its own store file, a clock that moves only when told to, and a captured log.
// The usual order is Prepare, then Measured if the rate is needed, then a clock change, then
// Start. dir is declared first because save is built from it, and so it is also destroyed last.
struct AwayFixture : ::testing::Test {
    testing_support::TempDir dir;
    fs::path save = dir / "prefs.sqlite3";
    FixedWallClock clock{kLastSeen};
    engine::LogCapture log;

    // A store holding `keys`, last played at kLastSeen.
    void Prepare(const std::map<std::string, int>& keys) {
        auto opened = engine::PrefStore::Open(save);
        // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling
        // test carries on.
        ASSERT_TRUE(opened) << opened.error;
        for (const auto& [k, v] : keys)
            opened.store->SetInt(k, v);
        // The time is stored as decimal text, and the tests read it back as text too.
        opened.store->SetString(game::LocalSave::LastSeenKey, std::to_string(kLastSeen));
        ASSERT_TRUE(opened.store->Commit());
    }

    // What the business of the prepared store earns alone, as start-up measures it.
    game::BusinessAlone Measured() {
        // The opened store is local to this call, so it is gone before a session opens the same
        // file.
        auto opened = engine::PrefStore::Open(save);
        EXPECT_TRUE(opened) << opened.error;
        app::SessionOptions options;
        options.assetRoot = testing_support::GameAssets();
        auto alone = app::MeasureBusinessAlone(*opened.store, options, game::AwaySettings::Get());
        EXPECT_TRUE(alone);
        // The function returns a value, so it cannot use ASSERT. A failed measurement is reported
        // above and yields a default result.
        return alone.value_or(game::BusinessAlone{});
    }

    // The game started on the store at the clock's time, through its first frame.
    std::unique_ptr<app::GameSession> Start(const fs::path& at) {
        // The step matters: payment happens in the first frame, and a session that is only built
        // leaves the store unpaid. A null session is handed back for the caller to assert on.
        auto session = testing_support::StartSession(at);
        if (session)
            session->Step(testing_support::kFrame);
        return session;
    }

    // The default of -1 tells a missing balance from an empty wallet.
    static int StoredGold(app::GameSession& s) { return s.store().GetInt("Gold", -1); }
    // Total gold the ledger has booked as earned by being away; 0 when nothing was ever paid.
    static int AwayAccount(app::GameSession& s) {
        return s.store().GetInt(std::string(game::GoldLedger::EARNED) + AwayMgr::ACCOUNT, 0);
    }
    // The balance worked out from the ledger must equal the gold held, so a payment that changes
    // one without the other fails here.
    static void ExpectBalanced(app::GameSession& s) {
        EXPECT_EQ(testing_support::LedgerBalance(s.store()), StoredGold(s))
            << "the ledger balances";
    }
};

// An absence and the part of it that is paid for, both in seconds.
struct StaffedAway {
    const char* name;
    int64_t away;
    int64_t paid;
};

// AwayFixture is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
struct AwayPaysTest : AwayFixture, ::testing::WithParamInterface<StaffedAway> {};

TEST_P(AwayPaysTest, AStaffedBusinessEarnsItsMeasuredRateForTheTimePaidFor) {
    const StaffedAway& c = GetParam();
    Prepare(kStaffed);
    // Measured before the session starts, because the session writes to this store. The expected
    // payment below is built from this rate rather than from a fixed number.
    const game::BusinessAlone alone = Measured();
    ASSERT_GT(alone.gold, 0) << "a staffed business earns alone";
    clock.Set(kLastSeen + c.away);
    auto session = Start(save);
    ASSERT_NE(session, nullptr);
    const auto& credit = AwayMgr::Instance().credit();
    ASSERT_TRUE(credit);
    EXPECT_EQ(credit->paid, c.paid);
    EXPECT_EQ(credit->gold, AwayMgr::GoldFor(alone, c.paid));
    EXPECT_GT(credit->customers, 0);
    EXPECT_GT(credit->cocoa, 0);
    EXPECT_GT(credit->chocolate, 0);
    EXPECT_EQ(StoredGold(*session), 5000 + credit->gold);
    EXPECT_EQ(AwayAccount(*session), credit->gold) << "its own account in the ledger";
    ExpectBalanced(*session);
    EXPECT_EQ(session->store().GetString(game::LocalSave::LastSeenKey, ""),
              std::to_string(kLastSeen + c.away))
        << "the new time of play is stored with the gold";
    EXPECT_TRUE(game::WindowMgr::Instance().IsOpen("WelcomeBackWindow"));
    // The counter counts the gold in only as its coins land.
    game::BattleWindow* hud = game::BattleWindow::Instance();
    // The store already holds the new total at this point, while the counter on screen still shows
    // the 5000 it started with.
    EXPECT_EQ(hud->SourceTxt[0]->text, "5000");
    game::WelcomeBackWindow* welcome = game::WelcomeBackWindow::Instance();
    welcome->collectBtn->Click();
    // Two seconds give the card time to close and the coins time to land; after that the counter
    // must match the wallet, with nothing left in flight.
    testing_support::RunFor(*session, 2.0f);
    EXPECT_FALSE(game::WindowMgr::Instance().IsOpen("WelcomeBackWindow"));
    EXPECT_EQ(hud->SourceTxt[0]->text, std::to_string(game::CurrencyMgr::Instance().Gold()));
    EXPECT_EQ(hud->goldInFlight, 0);
}

INSTANTIATE_TEST_SUITE_P(Absences, AwayPaysTest,
                         ::testing::Values(StaffedAway{"AnHour", kHour, kHour},
                                           StaffedAway{"ThreeHoursPayTheCap", 3 * kHour,
                                                       2 * kHour}),
                         [](const auto& info) { return std::string(info.param.name); });

// A store and a clock change that together must earn nothing. clockMoves is in seconds and may be
// negative.
struct UnpaidCase {
    const char* name;
    std::map<std::string, int> keys;
    int64_t clockMoves;
};

void PrintTo(const UnpaidCase& c, std::ostream* os) {
    *os << c.name;
}

struct AwayUnpaidTest : AwayFixture, ::testing::WithParamInterface<UnpaidCase> {};

TEST_P(AwayUnpaidTest, PaysNothingAndStoresTheTimeAfresh) {
    const UnpaidCase& c = GetParam();
    Prepare(c.keys);
    // 50 is the gold expected when the store has no Gold key. The cases below all keep the key, so
    // they start from 5000.
    const int before = c.keys.count("Gold") ? c.keys.at("Gold") : 50;
    clock.Advance(c.clockMoves);
    auto session = Start(save);
    ASSERT_NE(session, nullptr);
    const auto& credit = AwayMgr::Instance().credit();
    // No credit and a credit of zero gold both count as unpaid.
    EXPECT_EQ(credit ? credit->gold : 0, 0);
    EXPECT_EQ(StoredGold(*session), before);
    EXPECT_EQ(AwayAccount(*session), 0);
    ExpectBalanced(*session);
    EXPECT_FALSE(game::WindowMgr::Instance().IsOpen("WelcomeBackWindow"));
    // The time is replaced even when the clock went back. After a day back the store holds a time
    // 86400 s before kLastSeen, and the next absence is counted from there.
    EXPECT_EQ(session->store().GetString(game::LocalSave::LastSeenKey, ""),
              std::to_string(clock.now()));
    // Earning nothing is an ordinary outcome, so a single line at another level than Info fails
    // the test.
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.level, engine::Log::Level::Info) << "no fault: " << line.text;
}

// Works on its own copy, so kStaffed stays whole. rfind with position 0 matches only at the start
// of a key: "SELLEREMPLOYLV" removes SELLEREMPLOYLV1 and SELLEREMPLOYLV2 but leaves LOCKSELLERNUM.
std::map<std::string, int> Without(std::map<std::string, int> keys, const char* prefix) {
    std::erase_if(keys, [&](const auto& kv) { return kv.first.rfind(prefix, 0) == 0; });
    return keys;
}

// Farmers, porters and sellers are removed together and then one kind at a time: the business
// earns nothing alone when a single link is missing. The last two cases keep the full staff and
// fail on the time instead.
INSTANTIATE_TEST_SUITE_P(
    Absences, AwayUnpaidTest,
    ::testing::Values(UnpaidCase{"NoStaff",
                                 Without(Without(Without(kStaffed, "FARMEREMPLOYLV"),
                                                 "PORTEREMPLOYLV"),
                                         "SELLEREMPLOYLV"),
                                 kHour},
                      UnpaidCase{"NoSellers", Without(kStaffed, "SELLEREMPLOYLV"), kHour},
                      UnpaidCase{"NoPorters", Without(kStaffed, "PORTEREMPLOYLV"), kHour},
                      UnpaidCase{"NoFarmers", Without(kStaffed, "FARMEREMPLOYLV"), kHour},
                      UnpaidCase{"ClockADayBack", kStaffed, -24 * kHour},
                      UnpaidCase{"UnderAMinute", kStaffed, 59}),
    [](const auto& info) { return std::string(info.param.name); });

// A game killed at any moment after the frame that paid keeps what was paid and pays it no
// more: what a kill leaves is the store as that frame committed it.
TEST_F(AwayFixture, AKillAfterThePaymentNeverPaysTwice) {
    Prepare(kStaffed);
    clock.Advance(kHour);
    const fs::path killed = dir / "killed.sqlite3";
    int paid = 0;
    {
        auto session = Start(save);
        ASSERT_NE(session, nullptr);
        ASSERT_TRUE(AwayMgr::Instance().credit());
        paid = AwayMgr::Instance().credit()->gold;
        ASSERT_GT(paid, 0);
        // SQLite may keep a fresh commit in the -wal file alone, so that file is copied along with
        // the database, and while the session is still open, since closing it can fold the log
        // away.
        ASSERT_TRUE(session->store().Commit());
        // The files as they stand on disk after the paying frame: the kill's leftovers.
        for (const char* suffix : {"", "-wal"})
            if (fs::exists(save.string() + suffix))
                fs::copy_file(save.string() + suffix, killed.string() + suffix);
    }
    // Ten seconds is too short to be paid. Had the old time of play survived in the copy, the
    // absence would be 3610 s and would pay again.
    clock.Advance(10);
    auto again = Start(killed);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(AwayMgr::Instance().credit()) << "paid once";
    EXPECT_EQ(StoredGold(*again), 5000 + paid);
    EXPECT_EQ(AwayAccount(*again), paid);
    ExpectBalanced(*again);
}

// A game killed before its paying frame reached the disk pays on the next start.
TEST_F(AwayFixture, AKillBeforeThePaymentPaysOnTheNextStart) {
    Prepare(kStaffed);
    clock.Advance(kHour);
    {
        // Built but never stepped: no frame, so nothing of it is in the store.
        auto session = testing_support::StartSession(save);
        // The unstepped session ends with this block, before the next one opens the same store.
        ASSERT_NE(session, nullptr);
    }
    // The stored time is still kLastSeen, so this start sees the full hour.
    auto session = Start(save);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(AwayMgr::Instance().credit());
    EXPECT_GT(AwayMgr::Instance().credit()->gold, 0);
    EXPECT_EQ(AwayAccount(*session), AwayMgr::Instance().credit()->gold);
    ExpectBalanced(*session);
}

// Collect x2 is offered only where the player would see the advert, and pays only for one
// watched to the end.
TEST_F(AwayFixture, CollectTwiceIsPaidOnlyForARewardedAdvertWatchedToTheEnd) {
    for (const bool demo : {false, true}) {
        SCOPED_TRACE(demo ? "adverts shown" : "no advert network");
        auto sdk = std::make_unique<engine::DesktopAdsSdk>();
        // Ownership moves into Ads below. This plain pointer is kept to steer the adverts and is
        // not used once the SDK is replaced at the end of the round.
        engine::DesktopAdsSdk* ads = sdk.get();
        ads->SetDemoMode(demo);
        engine::Ads::SetSdk(std::move(sdk));
        Prepare(kStaffed);
        // Set rather than Advance, because both rounds share one clock: a second Advance would
        // make the absence two hours.
        clock.Set(kLastSeen + kHour);
        auto session = Start(save);
        ASSERT_NE(session, nullptr);
        const int paid = AwayMgr::Instance().credit()->gold;
        game::WelcomeBackWindow* welcome = game::WelcomeBackWindow::Instance();
        testing_support::RunFor(*session, 1.5f); // the rewarded advert has loaded
        const auto offered = [&] { return welcome->doubleBtn->gameObject()->activeSelf(); };
        // The button must be hidden without adverts and shown with them, so the expected value is
        // the mode itself.
        EXPECT_EQ(offered(), demo);
        // Taps x2 and closes the rewarded advert it shows, to the end or early. An interstitial
        // the HUD asked for may cover the card: the player closes that first.
        const auto watch = [&](bool toTheEnd) {
            if (ads->IsShowing())
                ads->CloseShown(false);
            // A frame between closing the interstitial and the tap lets the game take in the
            // close; the frame after the tap lets it put up the rewarded advert.
            session->Step(testing_support::kFrame);
            welcome->doubleBtn->Click();
            session->Step(testing_support::kFrame);
            ASSERT_TRUE(ads->IsShowing());
            // Checks the kind of advert, since an interstitial closed here would prove nothing
            // about the reward.
            EXPECT_NE(ads->ShowingLabel().find("rewarded"), std::string::npos);
            ads->CloseShown(toTheEnd);
        };
        if (demo) {
            // Closed early: nothing more, and the card stays with plain Collect.
            watch(false);
            testing_support::RunFor(*session, 0.2f);
            EXPECT_EQ(AwayAccount(*session), paid);
            EXPECT_TRUE(game::WindowMgr::Instance().IsOpen("WelcomeBackWindow"));
            // Watched to the end: the same gold again, then collected.
            testing_support::RunFor(*session, 1.5f);
            ASSERT_TRUE(offered()) << "the next advert has loaded";
            watch(true);
            testing_support::RunFor(*session, 2.0f);
            // The bonus is booked to the same account as the first payment, so that account
            // doubles and the wallet holds 5000 plus both.
            EXPECT_EQ(AwayAccount(*session), 2 * paid);
            EXPECT_EQ(StoredGold(*session), 5000 + 2 * paid);
            EXPECT_FALSE(game::WindowMgr::Instance().IsOpen("WelcomeBackWindow"));
            EXPECT_EQ(game::BattleWindow::Instance()->SourceTxt[0]->text,
                      std::to_string(5000 + 2 * paid));
        }
        ExpectBalanced(*session);
        // The session goes first, while its SDK and its store files still exist; only then are
        // they taken away.
        session.reset();
        engine::Ads::SetSdk(nullptr);
        // The next round must start from an empty store. The side files go too, since a leftover
        // log or backup belongs to the old database. Removing a file that is not there is no
        // error.
        fs::remove_all(dir.path() / "prefs.sqlite3");
        for (const char* suffix : {"-wal", "-shm", ".backup-1", ".backup-2"})
            fs::remove(save.string() + suffix);
    }
}

TEST(AwayText, SaysHowLongInHoursAndMinutes) {
    struct Case {
        int64_t seconds;
        const char* text;
    };
    // Parts are cut, not rounded: 3599 s is 59 min. Zero minutes are left out, and minutes after
    // an hour take two digits, so 3900 s gives "1 h 05 min". Hours are not turned into days: 90000
    // / 3600 is 25.
    for (const Case c : {Case{45, "45 s"}, Case{60, "1 min"}, Case{3599, "59 min"},
                         Case{3600, "1 h"}, Case{3900, "1 h 05 min"}, Case{90000, "25 h"}})
        EXPECT_EQ(game::WelcomeBackWindow::AwayText(c.seconds), c.text) << c.seconds;
    // Covers both sides of the first comma, 999 and 1000, and a negative number, whose sign must
    // stay outside the grouping.
    for (const auto& [n, text] : std::map<int64_t, std::string>{{0, "0"},
                                                                {999, "999"},
                                                                {1000, "1,000"},
                                                                {258799, "258,799"},
                                                                {-1234567, "-1,234,567"}})
        EXPECT_EQ(game::WelcomeBackWindow::Thousands(n), text) << n;
}

} // namespace
