/*
 * Runs the game as a child process and judges the factory from outside: by the milestones it
 * prints, the store it saves and the JSON dump of its scene. One test plays through on autopilot,
 * one kills the game at ten moments, and one restarts it from a store written key by key. After a
 * kill, Read takes the values from the store and ExpectConsistent judges them; then RunAndDump
 * starts the game again, and Object and Component look up what it shows. The order matters: a
 * store is read after its process has ended and before the next one can change it.
 */
#include "support/Process.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

using testing_support::ReadFile;
using testing_support::RunProcess;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;

// Read fills these by position, so their order must match its GetInt calls. They are all int, so
// two swapped fields would still compile.
struct FactoryStore {
    int gardenLv, factoryLv, lockMoney, isLock1, cocoa, kind1;
};

FactoryStore Read(const std::string& save) {
    auto opened = engine::PrefStore::Open(save);
    EXPECT_TRUE(opened) << opened.error;
    // The check above records a failure and goes on, so this return keeps the missing store from
    // being used. The zeros it gives fail ExpectConsistent too, as level 0 is neither closed (-1)
    // nor open (1).
    if (!opened)
        return {};
    const engine::PrefStore& s = *opened.store;
    // The second argument stands in for a key that is not stored. A store with none of these keys
    // therefore reads as a closed factory: level -1, lock 1, nothing owed, no cocoa and kind 1 at
    // -1.
    return {s.GetInt("GARDENLV", 0), s.GetInt("FACTORYLV", -1), s.GetInt("FACTORYLOCKMONEY", 0),
            s.GetInt("ISLOCK1", 1),  s.GetInt("COCOANUM", 0),   s.GetInt("CHOCOLATENUM1", -1)};
}

// The factory is either still closed or open with its first line bought, never in between.
void ExpectConsistent(const FactoryStore& s, const std::string& when) {
    EXPECT_GE(s.cocoa, 0) << when;
    EXPECT_LE(s.cocoa, 100) << when;
    if (s.factoryLv == -1) {
        EXPECT_EQ(s.isLock1, 1) << when;
        EXPECT_EQ(s.lockMoney, 0) << when;
        EXPECT_EQ(s.kind1, -1) << when;
        EXPECT_EQ(s.cocoa, 0) << when;
        return;
    }
    EXPECT_EQ(s.factoryLv, 1) << when;
    EXPECT_GE(s.gardenLv, 1) << when;
    EXPECT_EQ(s.isLock1, 0) << when;
    EXPECT_EQ(s.lockMoney, 1000) << when;
    EXPECT_GE(s.kind1, 0) << when << ": kind 1 is open in the market";
}

nlohmann::json RunAndDump(const std::vector<std::string>& args, const std::string& dump) {
    std::vector<std::string> all = {"--headless", "--dump", dump};
    all.insert(all.end(), args.begin(), args.end());
    auto r = RunProcess(kBinary, all);
    // A failed exit is recorded but does not stop the helper; if the dump is then not valid JSON,
    // parse throws and the test fails there.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return nlohmann::json::parse(ReadFile(dump));
}

// The scene object whose path ends with `suffix`, or null.
const nlohmann::json* Object(const nlohmann::json& d, const std::string& suffix) {
    // The first match wins, so the suffix must be long enough to name one object. The pointer
    // leads into `d` and holds only while `d` lives unchanged.
    for (auto& o : d["objects"]) {
        const std::string path = o["path"].get<std::string>();
        // The length test must come first: for a path shorter than the suffix the subtraction
        // would wrap round and compare would throw. Matching at the end keeps "normal/1" from
        // finding "normal/1/lockPad".
        if (path.size() >= suffix.size() &&
            path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
            return &o;
    }
    return nullptr;
}

const nlohmann::json* Component(const nlohmann::json* o, const std::string& type) {
    // A null object is let through as null, so Component(Object(...)) can be chained and one null
    // check covers a missing object and a missing component.
    if (o)
        for (auto& c : (*o)["components"])
            if (c["type"] == type)
                return &c;
    return nullptr;
}

const std::string kLine = "factory(Clone)/flowLine/normal/";

} // namespace

TEST(FactoryRunTest, AutopilotOpensTheFactoryFeedsItTwoCratesAndSellsItsChocolate) {
    testing_support::TempDir dir;
    const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
    // The chocolate is on the back within the first minute, and sold soon after.
    auto r = RunProcess(
        kBinary, {"--headless", "--autopilot", "--seconds", "90", "--save", save, "--dump", dump});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The milestones, in the order they happen.
    size_t at = 0;
    for (const char* step : {"bought tree 0", "carrying 10 cocoa", "factory unlocked",
                             "bought shelf 1 of kind 1", "delivered a crate", "carrying 10 cocoa",
                             "delivered a crate", "collected the first chocolate",
                             "chocolate to the shelves of kind 1", "first customer served"}) {
        // The search starts at the last match, not behind it. That works because no two
        // neighbouring steps are the same; a step listed twice in a row would be met by a single
        // line of output.
        const size_t found = r.out.find(step, at);
        ASSERT_NE(found, std::string::npos) << "no \"" << step << "\" after the last\n" << r.out;
        at = found;
    }
    const auto d = nlohmann::json::parse(ReadFile(dump));
    EXPECT_EQ(d["prefs"]["FACTORYLV"]["value"], 1);
    EXPECT_EQ(d["prefs"]["ISLOCK1"]["value"], 0);
    EXPECT_EQ(d["prefs"]["FACTORYLOCKMONEY"]["value"], 1000);
    EXPECT_GE(d["prefs"]["CHOCOLATENUM1"]["value"], 1) << "the first shelf is bought";
    const nlohmann::json& ledger = d["managers"]["CurrencyMgr"]["ledger"];
    EXPECT_GT(ledger["earned"]["counter0"].get<int>(), 0);
    EXPECT_TRUE(ledger["balanced"].get<bool>());
    // Whatever it carries now came from line 1, which makes kind 1.
    const nlohmann::json* player = Component(Object(d, "PlayerF/Char(Clone)"), "PlayerControl");
    ASSERT_NE(player, nullptr);
    // Empty hands pass, since the run may end while the player carries nothing.
    for (auto& code : player->at("chocoNum"))
        EXPECT_EQ(code, 3);
    // The guide followed the play to its end: the first takings at the counter close it for good.
    EXPECT_EQ(d["prefs"]["ENDNOW"]["value"], 1);
}

TEST(FactoryRunTest, KilledAtAnyMomentTheFactoryIsClosedOrOpenWithItsFirstLine) {
    // A minute of play opens the factory and feeds it. The kills are spread over the time a
    // whole run takes on this build, so a slow (sanitizer) build is cut as often after the
    // opening as a fast one.
    const std::vector<std::string> play = {"--headless", "--autopilot", "--seconds", "60"};
    int wholeRunMs = 0;
    {
        testing_support::TempDir dir;
        std::vector<std::string> args = play;
        args.insert(args.end(), {"--save", (dir / "p.db").string()});
        const auto start = std::chrono::steady_clock::now();
        // A run that failed early would give too short a time and crowd the kills into the
        // start-up, so the test stops here.
        ASSERT_EQ(RunProcess(kBinary, args).exitCode, 0);
        wholeRunMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
    }
    constexpr int kKills = 10;
    int opened = 0;
    for (int i = 1; i <= kKills; ++i) {
        // Evenly spaced and inside the run: a run of 1100 ms is cut at 100, 200 and so on up to
        // 1000. Dividing by kKills + 1 keeps the last kill before the end.
        const int delayMs = wholeRunMs * i / (kKills + 1);
        testing_support::TempDir dir;
        const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
        std::vector<std::string> args = play;
        args.insert(args.end(), {"--save", save});
        testing_support::RunAndKill(kBinary, args, delayMs);
        if (!std::filesystem::exists(save))
            continue; // killed before the store was made
        const std::string when = "killed after " + std::to_string(delayMs) + " ms";
        // Read before the restart, which could write to the store and hide what the kill left.
        const FactoryStore s = Read(save);
        ExpectConsistent(s, when);
        opened += s.factoryLv == 1 ? 1 : 0;
        // The restarted game shows what the store says.
        const auto d = RunAndDump({"--frames", "2", "--save", save}, dump);
        const nlohmann::json* factory = Object(d, "FactoryF/factory(Clone)");
        ASSERT_NE(factory, nullptr) << when;
        EXPECT_EQ((*factory)["active"], s.gardenLv >= 1) << when;
        const nlohmann::json* line1 = Component(Object(d, kLine + "1"), "FactoryControl");
        ASSERT_NE(line1, nullptr) << when;
        EXPECT_EQ(line1->at("isLock"), s.factoryLv < 1) << when;
    }
    EXPECT_GT(opened, 0) << "no kill came after the factory was opened";
}

TEST(FactoryRunTest, RestartBringsBackTheLinesTheirStationsAndTheStoredCocoa) {
    testing_support::TempDir dir;
    const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
    // Three lines are open and 1200 is owed on the fourth. The stations get different levels, 2, 3
    // and 1, so one that took another's value would be noticed.
    for (auto [key, value] : std::vector<std::pair<std::string, int>>{{"GARDENLV", 1},
                                                                      {"FACTORYLV", 3},
                                                                      {"FACTORYLOCKMONEY", 1200},
                                                                      {"ISLOCK1", 0},
                                                                      {"ISLOCK2", 0},
                                                                      {"ISLOCK3", 0},
                                                                      {"COCOANUM", 40},
                                                                      {"ROASTERMPLOYLV", 2},
                                                                      {"MOLDERMPLOYLV2", 3},
                                                                      {"PROCSEEERMPLOYLV3", 1}})
        ASSERT_EQ(
            RunProcess(kBinary, {"prefs", "set", key, "int", std::to_string(value), "--save", save})
                .exitCode,
            0);
    // Production runs a while, then the game stops and starts again.
    const auto before = RunAndDump({"--seconds", "20", "--save", save}, dump);
    // Taken between the two runs, because the second one starts using up the cocoa as well.
    const int cocoaLeft = Read(save).cocoa;
    EXPECT_LT(cocoaLeft, 40);
    const auto d = RunAndDump({"--frames", "2", "--save", save}, dump);

    const nlohmann::json* intake =
        Component(Object(d, "factory(Clone)/flowLine/0"), "Factory0Control");
    ASSERT_NE(intake, nullptr);
    // The stored cocoa is back; the machine grinds its first unit as soon as it starts.
    const int cocoa = intake->at("cocoaNum");
    EXPECT_GE(cocoa, cocoaLeft - 1);
    EXPECT_LE(cocoa, cocoaLeft);
    const nlohmann::json* counter =
        Component(Object(d, "flowLine/0/UnlockMachine/disintegrator/sign/num"), "Text");
    ASSERT_NE(counter, nullptr);
    // Compared with the intake's own number, not the stored one, which may already be one higher.
    EXPECT_EQ(counter->at("text"), std::to_string(cocoa));
    for (int k = 1; k <= 5; ++k) {
        const nlohmann::json* line = Object(d, kLine + std::to_string(k));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ((*line)["active"], k <= 4) << "line " << k;
        EXPECT_EQ(Component(line, "FactoryControl")->at("isLock"), k > 3) << "line " << k;
    }
    const nlohmann::json* pad4 =
        Component(Object(d, kLine + "4/lockPad"), "FactoryLockTriggerNormal");
    ASSERT_NE(pad4, nullptr);
    EXPECT_EQ(pad4->at("owed"), 1200) << "what is still owed on line 4";
    const nlohmann::json* roaster =
        Component(Object(d, "flowLine/0/UnlockMachine/roaster/roaster"), "RoasterTrigger");
    ASSERT_NE(roaster, nullptr);
    EXPECT_EQ(roaster->at("level"), 2);
    EXPECT_EQ(Component(Object(d, kLine + "2/UnlockMachine/moldingMachine/Mold"), "MoldControl")
                  ->at("level"),
              3);
    EXPECT_EQ(
        Component(Object(d, kLine + "3/UnlockMachine/processMachine/Process"), "ProcessControl")
            ->at("level"),
        1);
    // The pickups hold what they held when the game closed; the belts start empty.
    int stocked = 0;
    for (int k = 1; k <= 3; ++k) {
        const std::string pickup =
            kLine + std::to_string(k) + "/UnlockMachine/productionDisplay/Display";
        // `before` was dumped at the end of the first run, so it gives the count each pickup had
        // at closing.
        const int held = Component(Object(before, pickup), "DisplayControl")->at("nowNum");
        EXPECT_EQ(Component(Object(d, pickup), "DisplayControl")->at("nowNum"), held)
            << "line " << k;
        stocked += held;
    }
    // Without this, pickups that were empty in both runs would pass the comparison above.
    EXPECT_GT(stocked, 0) << "production reached the pickups before the restart";
}
