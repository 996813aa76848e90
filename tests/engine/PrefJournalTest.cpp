// The store's journal holds the frames since they were last copied into the file: it is only
// ever replayed onto the file it was written on, a damaged one is kept aside and named in the
// log, and frames do not wait in it for long.
#include "engine/log/Log.h"
#include "engine/prefs/PrefStore.h"

#include "support/StoreFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace engine;
namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

fs::path Journal(const fs::path& file) {
    return fs::path(file.string() + "-wal");
}

// What a game killed with frames in its journal leaves on disk: the file, its journal, and the
// backup taken before those frames. "Gold" goes 10 (in the backup), then 11, 12, ... one commit
// each, all of them in the journal.
struct Leftovers {
    std::string file, journal, backup;
    int lastGold = 0;
};

Leftovers KilledGame(const fs::path& dir, int commits) {
    const fs::path file = dir / "live.sqlite3";
    PrefStore::OpenOptions options;
    options.checkpointInterval = std::chrono::hours(1);
    auto r = PrefStore::Open(file, options);
    EXPECT_TRUE(r) << r.error;
    Leftovers left;
    if (!r)
        return left;
    r.store->SetInt("Gold", 10);
    EXPECT_TRUE(r.store->Commit());
    EXPECT_TRUE(r.store->TakeBackup());
    for (int i = 1; i <= commits; ++i) {
        r.store->SetInt("Gold", 10 + i);
        r.store->SetInt("GARDENLV", i);
        EXPECT_TRUE(r.store->Commit());
    }
    left.file = ReadBytes(file);
    left.journal = ReadBytes(Journal(file));
    left.backup = ReadBytes(PrefStore::BackupPath(file, 1));
    left.lastGold = 10 + commits;
    return left;
}

// The file as it is once SQLite has copied every frame of the journal into it, as a game killed
// after the copy and before it emptied the journal leaves it.
std::string CopiedIn(const fs::path& dir, const Leftovers& left) {
    const fs::path file = dir / "copied.sqlite3";
    WriteBytes(file, left.file);
    WriteBytes(Journal(file), left.journal);
    testing_support::RawExec(file, "PRAGMA wal_checkpoint(TRUNCATE)");
    return ReadBytes(file);
}

// The files set aside beside `file` under `what`.
std::vector<fs::path> Aside(const fs::path& file, const std::string& what) {
    std::vector<fs::path> found;
    const std::string prefix = file.filename().string() + "." + what + "-";
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            found.push_back(e.path());
    return found;
}

// Whether a line of the log says `text`.
bool Says(const LogCapture& log, const std::string& text) {
    for (const std::string& line : log.Texts())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

int StoredGold(const fs::path& file) {
    PrefStore::OpenOptions look;
    look.backups = false;
    auto r = PrefStore::Open(file, look);
    EXPECT_TRUE(r) << r.error;
    return r ? r.store->GetInt("Gold", -1) : -2;
}

struct PrefJournalTest : ::testing::Test {
    testing_support::TempDir tmp;
    fs::path file = tmp / "prefs.sqlite3";
};

} // namespace

TEST_F(PrefJournalTest, JournalIsReplayedOnlyOntoTheFileItWasWrittenOn) {
    struct Case {
        const char* name;
        std::string (*file)(const fs::path& dir, const Leftovers& left);
        bool own;
    };
    const Case cases[] = {
        {"the file it was written on", [](const fs::path&, const Leftovers& l) { return l.file; },
         true},
        {"that file with the journal's frames already copied into it", CopiedIn, true},
        {"the file restored by hand from its backup",
         [](const fs::path&, const Leftovers& l) { return l.backup; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir game;
        const Leftovers left = KilledGame(game.path(), 12);
        const fs::path here = tmp / c.name;
        fs::create_directories(here);
        const fs::path store = here / "prefs.sqlite3";
        WriteBytes(store, c.file(here, left));
        WriteBytes(Journal(store), left.journal);

        LogCapture log;
        const int gold = StoredGold(store);
        const auto aside = Aside(store, "foreign-journal");
        if (c.own) {
            EXPECT_EQ(gold, left.lastGold) << "every committed frame is kept";
            EXPECT_TRUE(aside.empty());
        } else {
            EXPECT_EQ(gold, 10) << "the restored backup, not a mix of it and the journal";
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(ReadBytes(aside[0]), left.journal) << "set aside whole";
            EXPECT_TRUE(Says(log, aside[0].string()));
        }
    }
}

TEST_F(PrefJournalTest, StoreReplacedWhileTheGameRunsIsNotGivenTheGamesJournal) {
    {
        auto r = PrefStore::Open(file);
        ASSERT_TRUE(r) << r.error;
        r.store->SetInt("Gold", 10);
        ASSERT_TRUE(r.store->Commit());
        ASSERT_TRUE(r.store->TakeBackup());
        r.store->SetInt("Gold", 20);
        ASSERT_TRUE(r.store->Commit());

        // The player puts the backup back by hand while the game runs.
        const fs::path restored = tmp / "restored.sqlite3";
        fs::copy_file(PrefStore::BackupPath(file, 1), restored);
        fs::rename(restored, file);

        LogCapture log;
        r.store->SetInt("Gold", 30);
        EXPECT_FALSE(r.store->Commit()) << "the game does not write over the player's file";
        EXPECT_TRUE(Says(log, "journal"));
    }
    std::error_code ec;
    EXPECT_FALSE(fs::file_size(Journal(file), ec) > 0 && !ec) << "no journal left to replay";
    EXPECT_EQ(StoredGold(file), 10) << "the backup the player restored";
}

TEST_F(PrefJournalTest, DamagedJournalIsKeptAsideAndNamedInTheLog) {
    struct Case {
        const char* name;
        void (*damage)(std::string& journal, std::size_t frame);
        bool damaged;
    };
    // Offsets: a 32-byte header, then frames of a 24-byte header and a page.
    const Case cases[] = {
        {"one bit of the header's salt",
         [](std::string& j, std::size_t) { j[17] = static_cast<char>(j[17] ^ 0x01); }, true},
        {"one bit of the first frame's page",
         [](std::string& j, std::size_t) {
             j[32 + 24 + 300] = static_cast<char>(j[32 + 24 + 300] ^ 0x10);
         },
         true},
        {"one bit of a later frame's page",
         [](std::string& j, std::size_t frame) {
             const std::size_t at = 32 + 6 * frame + 24 + 100;
             j[at] = static_cast<char>(j[at] ^ 0x04);
         },
         true},
        {"the last commit cut off, as a kill during it leaves it",
         [](std::string& j, std::size_t frame) { j.resize(j.size() - frame / 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir game;
        const Leftovers left = KilledGame(game.path(), 30);
        const std::size_t page = 4096;
        ASSERT_GT(left.journal.size(), 32 + 10 * (24 + page));
        std::string journal = left.journal;
        c.damage(journal, 24 + page);
        const fs::path here = tmp / c.name;
        fs::create_directories(here);
        const fs::path store = here / "prefs.sqlite3";
        WriteBytes(store, left.file);
        WriteBytes(Journal(store), journal);

        LogCapture log;
        const int gold = StoredGold(store);
        const auto aside = Aside(store, "damaged-journal");
        if (c.damaged) {
            EXPECT_LT(gold, left.lastGold) << "SQLite drops what follows the damage";
            ASSERT_EQ(aside.size(), 1u) << "what was dropped is kept";
            EXPECT_EQ(ReadBytes(aside[0]), journal);
            EXPECT_TRUE(Says(log, "damaged")) << "and the player's log says so";
            EXPECT_TRUE(Says(log, aside[0].string()));
        } else {
            EXPECT_EQ(gold, left.lastGold - 1) << "every whole commit is kept";
            EXPECT_TRUE(aside.empty()) << "an unfinished commit is no damage";
            EXPECT_FALSE(Says(log, "damaged"));
        }
    }
}

TEST_F(PrefJournalTest, CommittedFramesReachTheFileItselfSoonWithoutMoreFrames) {
    PrefStore::OpenOptions options;
    options.checkpointInterval = std::chrono::milliseconds(50);
    auto r = PrefStore::Open(file, options);
    ASSERT_TRUE(r) << r.error;
    r.store->SetInt("Gold", 7);
    ASSERT_TRUE(r.store->Commit());
    // The file alone, without its journal, as a damaged journal would leave it.
    const fs::path alone = tmp / "alone.sqlite3";
    bool inFile = false;
    for (int tries = 0; tries < 400 && !inFile; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fs::copy_file(file, alone, fs::copy_options::overwrite_existing);
        inFile = StoredGold(alone) == 7;
    }
    EXPECT_TRUE(inFile);
}
