/*
 * Plays the market part of the game on autopilot in a child process and checks that goods and gold
 * add up in its output, its store and its scene dump. Read turns a saved store into a MarketStore,
 * which ExpectConsistent judges alone, while ShownGoods and ShownShelves count the same things in
 * a dump so that the two sides can be compared. The tests cover a long run with hires, kills at
 * random moments, hiring at two screen sizes, and a store with one purchase left. Each run or
 * series of runs has its own temporary directory, and a killed store is read before the game
 * starts on it again.
 */
#include "support/Process.h"
#include "support/StoreGoods.h"
#include "support/StoreLedger.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>

using testing_support::ReadFile;
using testing_support::RunProcess;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;
// The timed run and the killed runs share these arguments, so the length measured on one gives
// fitting moments for the others.
const std::vector<std::string> kPlay = {"--headless", "--autopilot", "--seconds", "900"};
// Half an hour of play: long enough for a fresh store to hire a worker of each kind.
const std::vector<std::string> kHalfHour = {"--headless", "--autopilot", "--seconds", "1800"};

// The market's progression and the wallet as the store holds them.
struct MarketStore {
    // The initial values describe a market with nothing bought; -1 is also what Read uses for a
    // level that is not stored.
    int gold = 0;
    long long ledgerBalance = 0; // opening + earned - spent
    int shelves1 = -1, owed1 = 0, counterLv = -1, counterMoney = 0;
    testing_support::StoredGoods goods;
    bool carriesCrate = false, carriesChocolate = false;
};

MarketStore Read(const std::string& save) {
    // Backups are switched off for this look, so that the game started next finds them as the
    // killed one left them.
    engine::PrefStore::OpenOptions look;
    look.backups = false;
    auto opened = engine::PrefStore::Open(save, look);
    EXPECT_TRUE(opened) << opened.error;
    // The failed check above is what reports a store that won't open: the defaults returned here
    // count as consistent.
    if (!opened)
        return {};
    const engine::PrefStore& s = *opened.store;
    MarketStore m;
    // A store without the key counts as 50 gold, the same sum the half-hour test expects as the
    // ledger's opening.
    m.gold = s.GetInt("Gold", 50);
    m.ledgerBalance = testing_support::LedgerBalance(s);
    m.shelves1 = s.GetInt("CHOCOLATENUM1", -1);
    m.owed1 = s.GetInt("CHOCOLATEMONEY1", 0);
    m.counterLv = s.GetInt("COUNTERLV", -1);
    m.counterMoney = s.GetInt("COUNTERMONEY", 0);
    m.goods = testing_support::GoodsIn(s);
    // The carried amounts are reduced to yes or no here, since ExpectConsistent asks only whether
    // both are held at once. The amounts themselves are compared through `goods`.
    m.carriesCrate = s.GetInt("PLAYERCARRYCOCOA", 0) > 0;
    m.carriesChocolate = testing_support::StoredUnder(s, "PLAYERCARRYCHOCOLATE", true) > 0;
    return m;
}

// The goods the game shows in hand and on show, counted as the store counts them.
testing_support::StoredGoods ShownGoods(const nlohmann::json& d) {
    testing_support::StoredGoods g;
    for (const auto& o : d["objects"])
        for (const auto& c : o["components"]) {
            // Each component type keeps its count under a key of its own, and keys such as
            // nowTureNum must stay spelled as the dump has them. A farmer's box is only a flag, so
            // it counts as a crate of 10: two farmers with boxes and a player carrying 10 cocoa
            // make 30.
            const std::string type = c["type"];
            if (type == "DisplayControl")
                g.chocolate += c["nowNum"].get<int>();
            else if (type == "DisplayGoodsRoot")
                g.chocolate += c["nowTureNum"].get<int>();
            else if (type == "PorterControl")
                g.chocolate += c["nowNum"].get<int>();
            else if (type == "cocoaControl")
                g.cocoa += c["nowBoxNumTrue"].get<int>();
            else if (type == "FarmerControl")
                g.cocoa += c["hasBox"].get<bool>() ? 10 : 0;
            else if (type == "PlayerControl") {
                g.chocolate += c["nowChocolateNum"].get<int>();
                const std::string held = c["playerCondition"];
                // The player's cocoaNum counts only in these two states; in any other it is left
                // out of the sum.
                if (held == "CarryCocoa" || held == "CarryFlyCocoa")
                    g.cocoa += c["cocoaNum"].get<int>();
            }
        }
    return g;
}

// Every coin accounted for, and nothing bought by halves: what is owed on the next kind-1 shelf
// is within its price, the counters are a whole number bought.
void ExpectConsistent(const MarketStore& m, const std::string& when) {
    EXPECT_EQ(m.gold, m.ledgerBalance) << when;
    EXPECT_GE(m.gold, 0) << when;
    EXPECT_GE(m.shelves1, -1) << when;
    EXPECT_LE(m.shelves1, 6) << when;
    // From 1 to 5 shelves there is a next one to pay for. At 6 none is left, and below 1 the debt
    // is not checked.
    if (m.shelves1 >= 1 && m.shelves1 < 6) {
        // A debt of zero would be a shelf paid for but not yet counted as bought, the half-done
        // state a kill must not leave.
        EXPECT_GT(m.owed1, 0) << when;
        // With one shelf bought the next costs at most 50 * 1 + 30 = 80, with five at most 280.
        EXPECT_LE(m.owed1, 50 * m.shelves1 + 30) << when;
    }
    EXPECT_GE(m.counterLv, -1) << when;
    EXPECT_LE(m.counterLv, 2) << when;
    EXPECT_GE(m.counterMoney, 0) << when;
    EXPECT_LE(m.counterMoney, 1000) << when;
    EXPECT_FALSE(m.carriesCrate && m.carriesChocolate) << when << ": hands hold one or the other";
}

int Stored(const nlohmann::json& d, const std::string& key) {
    // The key is looked for first because operator[] on a const object requires it to exist. The
    // -1 for a missing key fails the callers' checks for a level of at least 1.
    return d["prefs"].contains(key) ? d["prefs"][key]["value"].get<int>() : -1;
}

// The shelves of kind 1 the restarted game shows as bought.
int ShownShelves(const nlohmann::json& d) {
    int n = 0;
    for (const auto& o : d["objects"]) {
        const std::string path = o["path"];
        // The kind is part of the path, so shelves of kinds 2 to 5 are passed over.
        if (path.find("commodity(Clone)/1/shelf") == std::string::npos)
            continue;
        for (const auto& c : o["components"])
            if (c["type"] == "DisplayGoodsControl" && c["displayGoodsCondition"] == "UnLock")
                ++n;
    }
    return n;
}

} // namespace

TEST(MarketRunTest, InHalfAnHourTheAutopilotSellsSpendsWhatItEarnsAndHiresAWorkerOfEachKind) {
    testing_support::TempDir dir;
    const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
    std::vector<std::string> args = kHalfHour;
    args.insert(args.end(), {"--save", save, "--dump", dump});
    const auto r = RunProcess(kBinary, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto d = nlohmann::json::parse(ReadFile(dump));

    // The free shelf and counter first, then the first takings, then a purchase paid with them.
    const size_t shelf = r.out.find("bought shelf 1 of kind 1 for 0 gold");
    const size_t counter = r.out.find("bought counter 1 for 0 gold");
    const size_t firstSale = r.out.find("first customer served");
    ASSERT_NE(shelf, std::string::npos) << r.out;
    ASSERT_NE(counter, std::string::npos) << r.out;
    // firstSale is used as an offset below, and substr would throw if the text had not been found.
    ASSERT_NE(firstSale, std::string::npos) << r.out;
    EXPECT_GE(Stored(d, "CHOCOLATENUM1"), 1);
    EXPECT_GE(Stored(d, "COUNTERLV"), 1);
    bool boughtWithTakings = false;
    // Only the output from the first sale on is searched, so a purchase made before there were
    // takings does not count.
    std::istringstream after(r.out.substr(firstSale));
    // The space before the zero matters: " for 0 gold" skips free purchases but does not match "
    // for 200 gold".
    for (std::string line; std::getline(after, line);)
        if (line.find("bought ") != std::string::npos &&
            line.find(" for 0 gold") == std::string::npos)
            boughtWithTakings = true;
    EXPECT_TRUE(boughtWithTakings) << r.out;
    EXPECT_GE(d["autopilot"]["served"].get<int>(), 20) << r.out;

    const nlohmann::json& wallet = d["managers"]["CurrencyMgr"];
    const nlohmann::json& ledger = wallet["ledger"];
    EXPECT_GE(ledger["earned"]["counter0"].get<int>(), 20 * 10) << "at least 10 a customer";
    // The sum is worked out again here from its parts and does not rely on the ledger's own
    // "balanced" flag.
    EXPECT_EQ(wallet["Gold"].get<long long>(), ledger["opening"].get<long long>() +
                                                   ledger["earnedTotal"].get<long long>() -
                                                   ledger["spentTotal"].get<long long>());
    EXPECT_EQ(ledger["opening"], 50);
    // The stored gold must match the wallet in memory, so nothing was left unsaved at the end of
    // the run.
    EXPECT_EQ(Stored(d, "Gold"), wallet["Gold"].get<int>());

    // A farmer, a porter and a seller hired on the panel, each stored with its level and paid
    // for in the ledger.
    const struct {
        const char* milestone;
        const char* level;
        const char* account;
        int price;
    } hires[] = {{"hired farmer 1 for 200 gold", "FARMEREMPLOYLV1", "hire.farmer", 200},
                 {"hired porter 1 for 200 gold", "PORTEREMPLOYLV1", "hire.porter", 200},
                 {"hired seller 1 for 2000 gold", "SELLEREMPLOYLV1", "hire.seller", 2000}};
    for (const auto& hire : hires) {
        SCOPED_TRACE(hire.milestone);
        EXPECT_NE(r.out.find(hire.milestone), std::string::npos) << r.out;
        EXPECT_GE(Stored(d, hire.level), 1);
        // Checked before the lookup in the next line, which needs the account to exist in this
        // const object; the whole ledger is printed if it does not.
        ASSERT_TRUE(ledger["spent"].contains(hire.account)) << ledger.dump();
        // At least the price, not exactly, as the account may have taken more than this one hire.
        EXPECT_GE(ledger["spent"][hire.account].get<int>(), hire.price);
    }
}

TEST(MarketRunTest, KilledAtRandomMomentsTheStoreIsWholeAndTheLedgerBalances) {
    // The kills are spread over the time the whole run takes on this build.
    double wholeRunMs = 0;
    {
        testing_support::TempDir dir;
        std::vector<std::string> args = kPlay;
        args.insert(args.end(), {"--save", (dir / "p.db").string()});
        const auto start = std::chrono::steady_clock::now();
        // The length of a failed run would be useless as the range for the kills, so the test ends
        // here.
        ASSERT_EQ(RunProcess(kBinary, args).exitCode, 0);
        wholeRunMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    const char* seedText = std::getenv("BEANTOBAR_KILL_SEED");
    // An empty variable counts as unset. The trace prints the seed with a failure so that it can
    // be given again; it repeats the kills as shares of the run, not to the millisecond, because
    // the length is measured anew. A kill at half the run falls at 2000 ms of 4000, but at 3000 ms
    // of 6000.
    const unsigned seed = seedText && *seedText
                              ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                              : std::random_device{}();
    SCOPED_TRACE("BEANTOBAR_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, wholeRunMs);
    // A few kills every run; BEANTOBAR_KILLS asks for more (the kill test at scale).
    const char* killsText = std::getenv("BEANTOBAR_KILLS");
    // Text that is not a number reads as 0 and is raised to 1, so at least one kill is made.
    const int kills = killsText && *killsText ? std::max(1, std::atoi(killsText)) : 8;
    // These count the kills that came late enough to matter. The checks at the end fail if all of
    // them hit a store with nothing bought or nothing in stock.
    int sold = 0, kept = 0;
    for (int i = 0; i < kills; ++i) {
        testing_support::TempDir dir;
        const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
        const int delayMs = static_cast<int>(moment(random));
        std::vector<std::string> args = kPlay;
        args.insert(args.end(), {"--save", save});
        testing_support::RunAndKill(kBinary, args, delayMs);
        if (!std::filesystem::exists(save))
            continue; // killed before the store was made
        const std::string when = "killed after " + std::to_string(delayMs) + " ms";
        const MarketStore m = Read(save);
        ExpectConsistent(m, when);
        sold += m.shelves1 >= 1 ? 1 : 0;

        // Started again, the game shows the goods the kill left in the store, every one a
        // sound count: a kill is never damage.
        const auto started =
            RunProcess(kBinary, {"--headless", "--frames", "1", "--save", save, "--dump", dump});
        ASSERT_EQ(started.exitCode, 0) << when << "\n" << started.err;
        EXPECT_EQ(started.err.find("is outside"), std::string::npos) << when << "\n" << started.err;
        // The restart runs for a single frame because longer play would move or sell goods, and
        // the dump could no longer be compared with what Read found before it. Chocolate and cocoa
        // must both agree.
        EXPECT_EQ(ShownGoods(nlohmann::json::parse(ReadFile(dump))), m.goods) << when;
        kept += m.goods.chocolate + m.goods.cocoa > 0 ? 1 : 0;

        // The restarted game shows what the store says, and plays on from it with every coin
        // still accounted for.
        const auto r = RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "120",
                                            "--save", save, "--dump", dump});
        ASSERT_EQ(r.exitCode, 0) << when << "\n" << r.err;
        const auto d = nlohmann::json::parse(ReadFile(dump));
        EXPECT_TRUE(d["managers"]["CurrencyMgr"]["ledger"]["balanced"].get<bool>()) << when;
        // A level of -1 or 0 both mean that no shelf is shown as bought, hence the floor at 0.
        // Store and scene come from the same dump, so they describe the same moment.
        EXPECT_EQ(ShownShelves(d), std::max(0, Stored(d, "CHOCOLATENUM1"))) << when;
        // The second run must leave the store as sound as the kill did, by the same rules.
        ExpectConsistent(Read(save), when + ", then played on");
    }
    EXPECT_GT(sold, 0) << "no kill came after the first shelf was bought";
    EXPECT_GT(kept, 0) << "no kill left goods in hand or on show";
}

TEST(MarketRunTest, AutopilotHiresASellerThroughThePanelsButtonsOnEveryScreen) {
    // A counter bought, its seller's slot open and gold for more than the cheap station levels:
    // the seller comes before the dearer purchases.
    for (const char* screen : {"1080x1920", "540x960"}) {
        // The second screen is half the first in both directions, so the autopilot's presses have
        // to follow the scale to reach the panel's buttons.
        SCOPED_TRACE(screen);
        testing_support::TempDir dir;
        const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
        // The 80 owed on kind 1 is the full price after one shelf, 50 * 1 + 30. The 20000 gold
        // covers the 2000 for the seller many times over, so the hire does not depend on takings.
        for (auto [key, value] : std::vector<std::pair<std::string, int>>{{"Gold", 20000},
                                                                          {"GARDENLV", 1},
                                                                          {"LOCKMONEY", 50},
                                                                          {"FACTORYLV", 1},
                                                                          {"ISLOCK1", 0},
                                                                          {"CHOCOLATENUM1", 1},
                                                                          {"CHOCOLATENUM2", 0},
                                                                          {"CHOCOLATEMONEY1", 80},
                                                                          {"CHOCOLATEMONEY2", 500},
                                                                          {"COUNTERLV", 1},
                                                                          {"LOCKSELLERNUM", 1}})
            ASSERT_EQ(RunProcess(kBinary, {"prefs", "set", key, "int", std::to_string(value),
                                           "--save", save})
                          .exitCode,
                      0);
        const auto r = RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "120",
                                            "--screen", screen, "--save", save, "--dump", dump});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.out.find("hired seller 1 for 2000 gold"), std::string::npos) << r.out;
        const auto d = nlohmann::json::parse(ReadFile(dump));
        EXPECT_EQ(Stored(d, "SELLEREMPLOYLV1"), 1);
        const nlohmann::json& ledger = d["managers"]["CurrencyMgr"]["ledger"];
        EXPECT_GE(ledger["spent"]["hire.seller"].get<int>(), 2000)
            << "a hire is spending in the ledger";
        EXPECT_TRUE(ledger["balanced"].get<bool>());
        // The managers are searched as text, so it does not matter which of them holds the flag.
        // This relies on dump() writing no spaces when called without an indent.
        EXPECT_FALSE(d["managers"].dump().find("\"employOpen\":true") != std::string::npos)
            << "the panel is closed again";
    }
}

TEST(MarketRunTest, WithNothingLeftToBuyTheAutopilotSaysSoAndTheRunEndsEarly) {
    // Everything bought but the disintegrator's last level.
    testing_support::TempDir dir;
    const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
    // The disintegrator stands at level 3 with 20 owed and there is 100 gold, so the last purchase
    // can be paid at once.
    std::vector<std::pair<std::string, int>> keys = {
        {"Gold", 100},          {"GARDENLV", 6},
        {"LOCKMONEY", 0},       {"EMPLOYOBJ", 4},
        {"FACTORYLV", 5},       {"CHOCOLATENUM1", 6},
        {"CHOCOLATENUM2", 4},   {"CHOCOLATENUM3", 3},
        {"CHOCOLATENUM4", 2},   {"CHOCOLATENUM5", 1},
        {"COUNTERLV", 2},       {"COUNTERMPLOYLV0", 4},
        {"COUNTERMPLOYLV1", 4}, {"ROASTERMPLOYLV", 4},
        {"DISERMPLOYLV", 3},    {"DISEREMPLOYMONEY", 20},
        {"LOCKPORTERNUM", 5},   {"LOCKSELLERNUM", 2}};
    // Lines, molders, processors and porters are numbered 1 to 5, farmers 1 to 4 and sellers 1 to
    // 2. A key left out of these loops would leave something to buy and keep the run from ending
    // early.
    for (int k = 1; k <= 5; ++k) {
        keys.push_back({"ISLOCK" + std::to_string(k), 0});
        keys.push_back({"MOLDERMPLOYLV" + std::to_string(k), 4});
        keys.push_back({"PROCSEEERMPLOYLV" + std::to_string(k), 4});
        keys.push_back({"PORTEREMPLOYLV" + std::to_string(k), 5});
    }
    for (int s = 1; s <= 4; ++s)
        keys.push_back({"FARMEREMPLOYLV" + std::to_string(s), 6});
    for (int s = 1; s <= 2; ++s)
        keys.push_back({"SELLEREMPLOYLV" + std::to_string(s), 3});
    // Each key is written by a process of its own, and the first one that fails ends the test
    // before the game is started on a half-filled store.
    for (const auto& [key, value] : keys)
        ASSERT_EQ(
            RunProcess(kBinary, {"prefs", "set", key, "int", std::to_string(value), "--save", save})
                .exitCode,
            0);
    const auto r = RunProcess(
        kBinary, {"--headless", "--autopilot", "--seconds", "600", "--save", save, "--dump", dump});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const size_t last = r.out.find("bought the disintegrator to level 4 for 20 gold");
    ASSERT_NE(last, std::string::npos) << r.out;
    // Searched from the last purchase on, so the message counts only if it comes after it.
    EXPECT_NE(r.out.find("everything is bought", last), std::string::npos) << r.out;
    const auto d = nlohmann::json::parse(ReadFile(dump));
    EXPECT_TRUE(d["autopilot"]["finished"].get<bool>());
    // The run was given 600 seconds, so a time below 120 shows that the autopilot ended it and not
    // the limit.
    EXPECT_LT(d["time"].get<double>(), 120.0) << "the run ends once the last purchase is made";
    EXPECT_EQ(Stored(d, "DISERMPLOYLV"), 4);
    // 100 less the 20 for the last level: nothing else was paid for.
    EXPECT_EQ(Stored(d, "Gold"), 80);
}
