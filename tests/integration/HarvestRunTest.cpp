#include "support/Process.h"
#include "support/StoreLedger.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

using testing_support::ReadFile;
using testing_support::RunProcess;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;

struct Stored {
    int gold, gardenLv, lockMoney, employObj;
    long long ledgerBalance; // opening + earned - spent, from the ledger's keys
};

Stored Read(const std::string& save) {
    // A look that leaves the store's backups as they are.
    engine::PrefStore::OpenOptions look;
    look.backups = false;
    auto opened = engine::PrefStore::Open(save, look);
    EXPECT_TRUE(opened) << opened.error;
    if (!opened)
        return {};
    const engine::PrefStore& s = *opened.store;
    return {s.GetInt("Gold", 50), s.GetInt("GARDENLV", 0), s.GetInt("LOCKMONEY", 5),
            s.GetInt("EMPLOYOBJ", 0), testing_support::LedgerBalance(s)};
}

// Either before the first tree's purchase (what left the wallet is in the pad) or after it,
// never a mix; after it the autopilot goes on spending, and every coin is in the ledger.
void ExpectConsistent(const Stored& s, const std::string& when) {
    EXPECT_EQ(s.gold, s.ledgerBalance) << when << ": the wallet is what the ledger says";
    if (s.gardenLv == 0) {
        EXPECT_EQ(s.gold + (5 - s.lockMoney), 50) << when;
        EXPECT_EQ(s.employObj, 0) << when;
    } else {
        // The next tree costs 50 per tree bought; what is owed on it is never more.
        EXPECT_GT(s.lockMoney, 0) << when;
        EXPECT_LE(s.lockMoney, 50 * s.gardenLv) << when;
        EXPECT_EQ(s.employObj, std::min(s.gardenLv, 4)) << when;
    }
}

// SQLite's full check of a file as it is, journal included, before the game touches it again.
// It runs on a copy: reading a journal left by a killed process means rebuilding its index,
// which takes a connection that may write.
std::string IntegrityCheck(const std::filesystem::path& original) {
    namespace fs = std::filesystem;
    testing_support::TempDir copies;
    const fs::path file = copies / "check.db";
    fs::copy_file(original, file);
    if (fs::exists(original.string() + "-wal"))
        fs::copy_file(original.string() + "-wal", file.string() + "-wal");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        return "cannot open: " + error;
    }
    std::string result;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    else
        result = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// Runs the autopilot on `save` and kills it `ms` milliseconds after it started.
void KillAfter(const std::string& save, double ms) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        execl(kBinary.c_str(), kBinary.c_str(), "--headless", "--autopilot", "--seconds", "120",
              "--save", save.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// How many kills, and the seed that picks their moments: BEANTOBAR_KILL_RUNS and
// BEANTOBAR_KILL_SEED run more of them by hand, or replay a failure.
unsigned FromEnv(const char* name, unsigned otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : otherwise;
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
        EXPECT_GE(after.gardenLv, 1) << delayMs;
        EXPECT_EQ(after.gold, after.ledgerBalance) << delayMs;
    }
}

// The whole run, from start-up through the purchase and its closing backup, killed at moments
// picked at random over its length: every kill leaves a file that passes SQLite's full check and
// holds a consistent store, never one the game takes for damage, and the restart goes on to the
// same purchase.
TEST(HarvestRunTest, KilledAtRandomMomentsEveryRestartIsConsistentAndSound) {
    const unsigned runs = FromEnv("BEANTOBAR_KILL_RUNS", 20);
    const unsigned seed = FromEnv("BEANTOBAR_KILL_SEED", std::random_device{}());
    SCOPED_TRACE("BEANTOBAR_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);

    // How long a whole run takes here, closing backup included.
    double wholeRunMs = 0;
    {
        testing_support::TempDir dir;
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "120", "--save",
                                       (dir / "p.db").string()})
                      .exitCode,
                  0);
        wholeRunMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    std::uniform_real_distribution<double> moment(0.0, wholeRunMs * 1.2);

    for (unsigned run = 0; run < runs; ++run) {
        testing_support::TempDir dir;
        const std::string save = (dir / "p.db").string();
        const double ms = moment(random);
        const std::string when = "run " + std::to_string(run) + ", killed after " +
                                 std::to_string(ms) + " ms of " + std::to_string(wholeRunMs);
        KillAfter(save, ms);
        if (!std::filesystem::exists(save))
            continue; // killed before the store was made
        EXPECT_EQ(IntegrityCheck(save), "ok") << when;
        ExpectConsistent(Read(save), when);

        const auto restart =
            RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "30", "--save", save});
        ASSERT_EQ(restart.exitCode, 0) << when << "\n" << restart.err;
        EXPECT_EQ(restart.err.find("not a readable store"), std::string::npos)
            << when << ": a kill is not damage\n"
            << restart.err;
        EXPECT_EQ(IntegrityCheck(save), "ok") << when;
        const Stored after = Read(save);
        EXPECT_GE(after.gardenLv, 1) << when;
        EXPECT_EQ(after.gold, after.ledgerBalance) << when;
        for (int g = 1; g <= 2; ++g) {
            const auto backup = engine::PrefStore::BackupPath(save, g);
            if (std::filesystem::exists(backup)) {
                EXPECT_EQ(IntegrityCheck(backup), "ok") << when << ": " << backup;
            }
        }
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
