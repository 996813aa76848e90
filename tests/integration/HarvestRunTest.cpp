#include "support/Process.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using testing_support::ReadFile;
using testing_support::RunProcess;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;

struct Stored {
    int gold, gardenLv, lockMoney, employObj;
};

Stored Read(const std::string& save) {
    auto opened = engine::PrefStore::Open(save);
    EXPECT_TRUE(opened) << opened.error;
    if (!opened)
        return {};
    const engine::PrefStore& s = *opened.store;
    return {s.GetInt("Gold", 50), s.GetInt("GARDENLV", 0), s.GetInt("LOCKMONEY", 5),
            s.GetInt("EMPLOYOBJ", 0)};
}

// Either before the purchase (what left the wallet is in the pad) or after it, never a mix.
void ExpectConsistent(const Stored& s, const std::string& when) {
    if (s.gardenLv == 0) {
        EXPECT_EQ(s.gold + (5 - s.lockMoney), 50) << when;
        EXPECT_EQ(s.employObj, 0) << when;
    } else {
        EXPECT_EQ(s.gold, 45) << when;
        EXPECT_EQ(s.gardenLv, 1) << when;
        EXPECT_EQ(s.lockMoney, 50) << when;
        EXPECT_EQ(s.employObj, 1) << when;
    }
}

} // namespace

TEST(HarvestRunTest, AutopilotBuysTheFirstTreeChopsAndCarriesAFullCrate) {
    testing_support::TempDir dir;
    const std::string save = (dir / "p.db").string(), dump = (dir / "d.json").string();
    auto r = RunProcess(
        kBinary, {"--headless", "--autopilot", "--seconds", "18", "--save", save, "--dump", dump});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("bought tree 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("carrying 10 cocoa"), std::string::npos) << r.out;
    const auto d = nlohmann::json::parse(ReadFile(dump));
    EXPECT_EQ(d["prefs"]["Gold"]["value"], 45);
    EXPECT_EQ(d["prefs"]["GARDENLV"]["value"], 1);
    EXPECT_EQ(d["prefs"]["LOCKMONEY"]["value"], 50);
    EXPECT_EQ(d["prefs"]["EMPLOYOBJ"]["value"], 1);
    EXPECT_EQ(d["autopilot"]["phase"], "factory: to the intake pad") << "and on to the factory";
    bool factoryShown = false, cocoaCounter = false;
    for (auto& o : d["objects"]) {
        if (o["path"].get<std::string>().find("factory(Clone)") != std::string::npos && o["active"])
            factoryShown = true;
        for (auto& c : o["components"])
            if (c["type"] == "BattleWindow" && c["counters"][1]["shown"] == true &&
                c["counters"][1]["text"] == "10")
                cocoaCounter = true;
    }
    EXPECT_TRUE(factoryShown);
    EXPECT_TRUE(cocoaCounter) << "the HUD's cocoa counter shows the crate";
}

TEST(HarvestRunTest, KilledAtAnyMomentTheStoreIsBeforeOrAfterThePurchaseNeverAMix) {
    for (int delayMs = 0; delayMs <= 60; delayMs += 3) {
        testing_support::TempDir dir;
        const std::string save = (dir / "p.db").string();
        testing_support::RunAndKill(
            kBinary, {"--headless", "--autopilot", "--seconds", "120", "--save", save}, delayMs);
        if (!std::filesystem::exists(save))
            continue; // killed before the store was made
        ExpectConsistent(Read(save), "killed after " + std::to_string(delayMs) + " ms");
        // And the game goes on from there to the same purchase.
        ASSERT_EQ(
            RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "30", "--save", save})
                .exitCode,
            0);
        const Stored after = Read(save);
        EXPECT_EQ(after.gardenLv, 1) << delayMs;
        EXPECT_EQ(after.gold, 45) << delayMs;
    }
}

TEST(HarvestRunTest, PaymentInterruptedAcrossARestartAddsUpToThePrice) {
    testing_support::TempDir dir;
    const std::string save = (dir / "p.db").string();
    ASSERT_EQ(RunProcess(kBinary, {"prefs", "set", "Gold", "int", "3", "--save", save}).exitCode,
              0);
    // Walks onto tree 0's spot with 3 gold: the pad takes what there is and keeps the rest owed.
    ASSERT_EQ(RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "10", "--save", save})
                  .exitCode,
              0);
    Stored mid = Read(save);
    EXPECT_EQ(mid.gold, 0);
    EXPECT_EQ(mid.lockMoney, 2);
    EXPECT_EQ(mid.gardenLv, 0);
    // Later, with gold again, the rest is paid and no more.
    ASSERT_EQ(RunProcess(kBinary, {"prefs", "set", "Gold", "int", "10", "--save", save}).exitCode,
              0);
    ASSERT_EQ(RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "10", "--save", save})
                  .exitCode,
              0);
    const Stored done = Read(save);
    EXPECT_EQ(done.gardenLv, 1);
    EXPECT_EQ(done.gold, 8) << "3 + 2 paid in all";
    EXPECT_EQ(done.lockMoney, 50);
}
