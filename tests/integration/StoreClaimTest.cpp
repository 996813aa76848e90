// One game at a time on a store, and a store the player puts back by hand while the game runs is
// the store the next start finds: the game's own journal is never replayed onto it.
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

using testing_support::KillProcess;
using testing_support::RunProcess;
using testing_support::StartProcess;

namespace fs = std::filesystem;

namespace {

const std::string kBinary = BEANTOBAR_BINARY;

// A game that plays long enough to be there while the test does its part.
pid_t StartLongGame(const fs::path& save) {
    return StartProcess(
        kBinary, {"--headless", "--autopilot", "--seconds", "86400", "--save", save.string()});
}

// Waits for a file the running game makes.
bool Appears(const fs::path& p) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (fs::exists(p))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string StoredGold(const fs::path& save) {
    auto r = RunProcess(kBinary, {"prefs", "get", "Gold", "--save", save.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// A backup's "Gold" as the file holds it, read without opening it as a store.
std::string BackupGold(const fs::path& backup) {
    sqlite3* db = nullptr;
    std::string gold;
    if (sqlite3_open_v2(backup.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'Gold'", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            gold = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) + std::string("\n");
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return gold;
}

} // namespace

TEST(StoreClaimTest, SecondCopyOfTheGameOnAStoreExitsNamingItAndTheFirstPlaysOn) {
    testing_support::TempDir tmp;
    const fs::path save = tmp / "prefs.sqlite3";
    const pid_t first = StartLongGame(save);
    ASSERT_TRUE(Appears(fs::path(save.string() + ".lock")));

    for (const std::vector<std::string>& second :
         {std::vector<std::string>{"--headless", "--seconds", "1", "--save", save.string()},
          {"prefs", "set", "Gold", "int", "999", "--save", save.string()}}) {
        SCOPED_TRACE(second[0]);
        const auto r = RunProcess(kBinary, second);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(save.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("another copy of the game"), std::string::npos) << r.err;
    }
    KillProcess(first);

    // A copy that was killed holds nothing any more.
    const auto after =
        RunProcess(kBinary, {"--headless", "--seconds", "1", "--save", save.string()});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    const auto list = RunProcess(kBinary, {"prefs", "list", "--save", save.string()});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out.find("999"), std::string::npos) << "the second copy wrote nothing";
}

TEST(StoreClaimTest, BackupPutBackByHandWhileTheGamePlaysIsWhatTheNextStartFinds) {
    // Killed after the replacement, or left to close: either way the next start reads the backup.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "closed");
        testing_support::TempDir tmp;
        const fs::path save = tmp / "prefs.sqlite3";
        ASSERT_EQ(RunProcess(kBinary, {"--headless", "--autopilot", "--seconds", "120", "--save",
                                       save.string()})
                      .exitCode,
                  0);
        const fs::path backup = save.string() + ".backup-1";
        const std::string backupGold = BackupGold(backup);
        ASSERT_FALSE(backupGold.empty());

        const pid_t game =
            StartProcess(kBinary, {"--headless", "--autopilot", "--seconds",
                                   killed ? "86400" : "3000", "--save", save.string()});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const fs::path restored = tmp / "restored.sqlite3";
        fs::copy_file(backup, restored);
        fs::rename(restored, save);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (killed) {
            KillProcess(game);
        } else {
            int status = 0;
            waitpid(game, &status, 0);
        }
        EXPECT_EQ(StoredGold(save), backupGold);
    }
}
