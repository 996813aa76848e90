/*
 * Drives a key-value store kept in an SQLite file through its public calls and checks the outcome
 * from outside, by reading the same file over a second connection. A write is first held by the
 * store, then passed on by Submit or by the end of an attached engine's frame, and Commit or
 * closing the store brings it to the file. With a writer thread a test therefore has to commit or
 * close before it looks at the disk, while the tests without threads look straight after a frame.
 * Other tests kill a child process, damage the file or lock it, then open the store again. The
 * fixture's temporary folder holds the files that the stores work on.
 */
#include "engine/prefs/PrefStore.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include "support/NoThreads.h"
#include "support/StoreFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;
using testing_support::RawExec;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// key -> "kind:value" as committed to the file, read by another connection.
std::map<std::string, std::string> OnDisk(const fs::path& p) {
    // Stays empty when the file can't be opened or has no such table, so an empty result means
    // "nothing readable yet" as well as "no rows".
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    // Read-only keeps this check from creating the file it is asking about. SQLite usually hands
    // back a handle even when opening fails, so the failure path closes it too.
    if (sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    // If preparing fails, stmt stays null, and finalizing a null statement does nothing, so the
    // clean-up below serves both outcomes.
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        // One SELECT reads from one snapshot, so the rows belong to a single committed state even
        // while the store goes on writing. The text pointers are valid just until the next step,
        // hence the copies into strings. A row with key Gold, kind int and value 40 becomes
        // rows["Gold"] = "int:40".
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))) + ":" +
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Lists the databases that were moved aside, leaving out their -wal and -shm companions so that
// one moved database counts as one entry.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".unreadable-") != std::string::npos &&
            e.path().filename().string().find("-wal") == std::string::npos &&
            e.path().filename().string().find("-shm") == std::string::npos)
            out.push_back(e.path());
    // Directory iteration has no defined order; sorting makes the indexes used by the callers
    // repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// "ISLOCK" and 3 make "ISLOCK3".
std::string Numbered(const char* prefix, int n) {
    std::string key = prefix;
    key += std::to_string(n);
    return key;
}

// The members are initialized in the order declared, each from the one before: the folder, its
// path, then the file in it. Stores are locals of the test bodies, so they close before tmp is
// destroyed.
struct PrefStoreTest : ::testing::Test {
    testing_support::TempDir tmp;
    fs::path dir = tmp.path();
    fs::path file = dir / "prefs.sqlite3";

    // Reports a failed open without stopping the test: the ASSERT macros return void and can't be
    // used in a function with a result. Callers that go on to use the pointer can assert it
    // themselves.
    std::unique_ptr<PrefStore> OpenOk(const fs::path& p) {
        auto r = PrefStore::Open(p);
        EXPECT_TRUE(r) << r.error;
        return std::move(r.store);
    }
};

} // namespace

TEST_F(PrefStoreTest, ValuesKeepTheirKindAndExactValueAcrossReopen) {
    {
        // Neither "new" nor "folder" exists yet, so opening has to create the parents. Nothing
        // commits in this block; the values reach the file when the store closes at its end.
        auto store = OpenOk(dir / "new/folder/prefs.sqlite3");
        ASSERT_TRUE(store);
        store->SetInt("Gold", 50);
        store->SetInt("Min", std::numeric_limits<std::int32_t>::min());
        // A third has no exact binary or short decimal form, so the exact comparison after
        // reopening fails if any significant digit is dropped on the way.
        store->SetFloat("Third", 1.0f / 3.0f);
        store->SetFloat("NegZero", -0.0f);
        store->SetFloat("Huge", std::numeric_limits<float>::max());
        store->SetFloat("NaN", std::numeric_limits<float>::quiet_NaN());
        store->SetString("Name", "巧克力\ttab\nline");
        store->SetString("Empty", "");
    }
    auto store = OpenOk(dir / "new/folder/prefs.sqlite3");
    ASSERT_TRUE(store);
    // Keys come back in byte order, not in the order written: "NaN" precedes "Name" because an
    // upper-case N sorts before a lower-case m.
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"Empty", "Gold", "Huge", "Min", "NaN",
                                                       "Name", "NegZero", "Third"}));
    EXPECT_EQ(store->GetInt("Gold"), 50);
    EXPECT_EQ(store->GetInt("Min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store->GetFloat("Third"), 1.0f / 3.0f);
    // Negative zero compares equal to zero, so the sign bit is tested instead. NaN is unequal even
    // to itself, which is why it gets isnan below.
    EXPECT_TRUE(std::signbit(store->GetFloat("NegZero")));
    EXPECT_EQ(store->GetFloat("Huge"), std::numeric_limits<float>::max());
    EXPECT_TRUE(std::isnan(store->GetFloat("NaN")));
    EXPECT_EQ(store->GetString("Name"), "巧克力\ttab\nline");
    // The kind tells a stored empty text from an absent key, for which Kind gives nothing.
    EXPECT_EQ(store->Kind("Empty"), PrefKind::Text);
    EXPECT_EQ(store->Kind("Third"), PrefKind::Float);
}

TEST_F(PrefStoreTest, ReadingAKeyAsAnotherKindGivesTheDefault) {
    auto store = PrefStore::InMemory();
    store->SetInt("i", 7);
    store->SetFloat("f", 2.5f);
    store->SetString("t", "12");
    // The defaults differ from what a conversion would give: 7 would turn into 7.0 and 2.5 into 2,
    // so getting -1 shows that no conversion took place.
    EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("i", "d"), "d");
    EXPECT_EQ(store->GetInt("f", -1), -1);
    EXPECT_EQ(store->GetString("f", "d"), "d");
    EXPECT_EQ(store->GetInt("t", -1), -1) << "a text is never parsed as a number";
    EXPECT_EQ(store->GetFloat("t", -1.0f), -1.0f);
    EXPECT_EQ(store->GetInt("absent", 50), 50);
    EXPECT_FALSE(store->HasKey("I")) << "keys are case-sensitive";
    EXPECT_FALSE(store->Kind("absent"));
}

TEST_F(PrefStoreTest, WritingAnotherKindReplacesTheKindOnDiskToo) {
    {
        auto store = OpenOk(file);
        store->SetInt("k", 3);
        // Puts the int row in the file first, so the text written next has to replace a committed
        // row and not just a pending change.
        ASSERT_TRUE(store->Commit());
        store->SetString("k", "three");
        EXPECT_EQ(store->GetInt("k", -1), -1);
        EXPECT_EQ(store->GetString("k"), "three");
    }
    auto store = OpenOk(file);
    EXPECT_EQ(store->Kind("k"), PrefKind::Text);
    EXPECT_EQ(store->GetString("k"), "three");
    // A second row for the same key, one per kind, would show up here as a size of 2.
    EXPECT_EQ(store->size(), 1u);
}

TEST_F(PrefStoreTest, WritesAreReadAtOnceButReachTheFileOnlyAtCommit) {
    auto store = OpenOk(file);
    store->SetInt("Gold", 40);
    store->SetInt("LOCKMONEY", 3);
    EXPECT_EQ(store->GetInt("Gold"), 40);
    // The store already answers with 40 while the other connection still sees no rows.
    EXPECT_TRUE(OnDisk(file).empty());
    ASSERT_TRUE(store->Commit());
    // Comparing the whole map also catches rows that nobody wrote.
    EXPECT_EQ(OnDisk(file),
              (std::map<std::string, std::string>{{"Gold", "int:40"}, {"LOCKMONEY", "int:3"}}));
    EXPECT_FALSE(store->HasPendingChanges());
}

TEST_F(PrefStoreTest, AttachedStoreHandsEachFramesWritesToTheWriterAtItsEnd) {
    // Pays one of each per frame and then looks at the file from inside the frame, after its own
    // writes, to show that they have not gone out yet.
    struct Payer : Component {
        PrefStore* store = nullptr;
        std::map<std::string, std::string> seenDuringFrame;
        fs::path file;
        void Update() override {
            // With no key stored, the default 50 is the starting amount: the first frame writes
            // 49, the second reads that back and writes 48.
            store->SetInt("Gold", store->GetInt("Gold", 50) - 1);
            store->SetInt("LOCKMONEY", store->GetInt("LOCKMONEY", 5) - 1);
            seenDuringFrame = OnDisk(file);
        }
    };
    Engine engine;
    auto store = OpenOk(file);
    store->AttachTo(engine);
    auto* payer = GameObject::Create("pad")->AddComponent<Payer>();
    payer->store = store.get();
    payer->file = file;

    engine.Step(1.0f / 60);
    EXPECT_TRUE(payer->seenDuringFrame.empty());
    EXPECT_TRUE(store->HasPendingChanges()) << "handed over, not yet known to be on disk";
    // Waits for the writer, so the reads of the file below don't race with it.
    ASSERT_TRUE(store->Commit()) << "draining the writer";
    EXPECT_EQ(OnDisk(file),
              (std::map<std::string, std::string>{{"Gold", "int:49"}, {"LOCKMONEY", "int:4"}}));
    EXPECT_FALSE(store->HasPendingChanges());
    engine.Step(1.0f / 60);
    EXPECT_EQ(payer->seenDuringFrame.at("Gold"), "int:49") << "still the last frame's value";
    ASSERT_TRUE(store->Commit());
    EXPECT_EQ(OnDisk(file).at("Gold"), "int:48");

    // The component holds a plain pointer to the store. It has to stop updating before the store
    // is destroyed, or the next Step would call through a dangling pointer.
    payer->SetEnabled(false);
    store.reset();
    engine.Step(1.0f / 60); // the hook outlives the store and must do nothing
}

// Frames handed over faster than the disk takes them are committed together, but the file only
// ever shows whole frames, in the order they were played.
TEST_F(PrefStoreTest, FramesReachTheFileWholeAndInOrder) {
    auto store = OpenOk(file);
    // The flag is shared between the threads and so is atomic. The list of problems needs no lock:
    // the watcher alone touches it until the join, and this thread reads it afterwards.
    std::atomic<bool> done{false};
    std::vector<std::string> problems;
    std::thread watcher([&] {
        int last = 0;
        while (!done) {
            const auto rows = OnDisk(file);
            // Until the first commit there is no frame to judge.
            if (!rows.count("frame"))
                continue;
            const int frame = std::stoi(rows.at("frame").substr(4)); // after "int:"
            // An equal number is fine, as the watcher may look twice between two commits, and a
            // jump from 5 to 9 is fine when frames were committed together. A smaller number means
            // that frames were applied out of order.
            if (frame < last)
                problems.push_back("frame " + std::to_string(frame) + " after " +
                                   std::to_string(last));
            last = frame;
            for (int k = 0; k < 10; ++k)
                if (rows.at(Numbered("k", k)) != "int:" + std::to_string(frame))
                    problems.push_back(Numbered("k", k) + " is " + rows.at(Numbered("k", k)) +
                                       " in frame " + std::to_string(frame));
        }
    });
    for (int frame = 1; frame <= 3000; ++frame) {
        // Ten keys and the frame number get the same value before one Submit, so a snapshot in
        // which any of them differs has caught a torn frame.
        for (int k = 0; k < 10; ++k)
            store->SetInt(Numbered("k", k), frame);
        store->SetInt("frame", frame);
        store->Submit();
    }
    ASSERT_TRUE(store->Commit());
    // Set after the commit has drained the writer, so the watcher keeps looking while the frames
    // go out.
    done = true;
    watcher.join();
    // The streamed message is evaluated just when the check fails, so front() isn't called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(OnDisk(file).at("frame"), "int:3000");
}

TEST_F(PrefStoreTest, ImmediateStoreWritesEachChangeAtOnce) {
    auto store = OpenOk(file);
    store->SetInt("a", 1);
    store->SetDurability(PrefStore::Durability::Immediate);
    EXPECT_EQ(OnDisk(file).count("a"), 1u) << "switching flushes what was pending";
    // From here on the file is read right after each change, with no Commit in between. 0.5 is
    // exact in binary, so its text form is simply "0.5".
    store->SetFloat("b", 0.5f);
    EXPECT_EQ(OnDisk(file).at("b"), "float:0.5");
    store->DeleteKey("a");
    EXPECT_EQ(OnDisk(file).count("a"), 0u);
}

TEST_F(PrefStoreTest, DeletionsPersist) {
    {
        auto store = OpenOk(file);
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->SetInt("c", 3);
        ASSERT_TRUE(store->Commit());
        store->DeleteKey("b");
        // Deleting a key that isn't there must leave the other deletions and rows as they are.
        store->DeleteKey("never-there");
    }
    {
        auto store = OpenOk(file);
        EXPECT_EQ(store->Keys(), (std::vector<std::string>{"a", "c"}));
        store->DeleteAll();
        store->SetInt("after", 1); // written after the wipe in the same frame: kept
        EXPECT_EQ(store->Keys(), (std::vector<std::string>{"after"}));
    }
    // Reopening checks that the wipe and the later write also reached the file in that order; the
    // other way round, "after" would be gone.
    auto store = OpenOk(file);
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"after"}));
}

TEST_F(PrefStoreTest, ClosingTheStoreSavesWhatIsPendingAndFoldsTheJournalIn) {
    {
        auto store = OpenOk(file);
        store->SetInt("Gold", 7);
    }
    // Checked before OnDisk, since opening another connection to a database in this journal mode
    // can create the file anew. SQLite removes the journal when the last connection closes
    // cleanly.
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite3-wal"));
    EXPECT_EQ(OnDisk(file).at("Gold"), "int:7");
}

TEST_F(PrefStoreTest, CommitBlockedByAnotherWriterKeepsItsChangesForTheNextTry) {
    auto store = OpenOk(file);
    store->SetInt("Gold", 10);
    ASSERT_TRUE(store->Commit());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Takes the write lock at once without writing anything. Readers aren't blocked by it, but the
    // store's commit can't start until the lock is released.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Starts after the successful commit, so the count below covers just the two failing ones.
    LogCapture log;
    store->SetInt("Gold", 20);
    store->SetInt("LOCKMONEY", 1);
    EXPECT_FALSE(store->Commit());
    EXPECT_FALSE(store->commitError().empty());
    EXPECT_NE(store->commitError().find(file.string()), std::string::npos);
    EXPECT_FALSE(store->Commit());
    EXPECT_EQ(log.Lines().size(), 1u) << "a failing commit is reported once, not every frame";
    EXPECT_TRUE(store->HasPendingChanges());
    // The store keeps answering with the new value although the file still holds 10.
    EXPECT_EQ(store->GetInt("Gold"), 20);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // No key is set again after the failures, so both values found in the file come from the
    // changes that were kept.
    EXPECT_TRUE(store->Commit());
    EXPECT_TRUE(store->commitError().empty());
    EXPECT_EQ(OnDisk(file),
              (std::map<std::string, std::string>{{"Gold", "int:20"}, {"LOCKMONEY", "int:1"}}));
}

// A child process plays frame after frame, each writing ten keys to the frame's number, and is
// killed at some point of its work: the file then holds one whole frame, never a mix.
TEST_F(PrefStoreTest, KilledProcessLeavesOnlyWholeFramesOnDisk) {
    for (int round = 0; round < 3; ++round) {
        // The store opened at the end of the previous round has closed by now and folded its
        // journal in, so removing the main file is enough for a fresh start.
        fs::remove(file);
        // Made before the fork so that both processes share it: the child sends one byte once
        // frame 20 is on disk, and the parent waits for it.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child stays in this block until it is killed or calls _exit, so it doesn't return
        // into the test framework or run the destructors of the parent's fixture, which would act
        // on the shared folder.
        if (child == 0) {
            close(ready[0]);
            auto r = PrefStore::Open(file);
            if (!r)
                _exit(3);
            for (int frame = 1;; ++frame) {
                for (int k = 0; k < 10; ++k)
                    r.store->SetInt(Numbered("k", k), frame);
                r.store->SetString("frame", std::to_string(frame));
                r.store->Submit(); // as the end of a frame does
                // Commit makes frame 20 certain to be in the file before the byte goes out. That
                // is what lets the parent demand at least 20 later; the frames after it are just
                // submitted.
                if (frame == 20 && !r.store->Commit())
                    _exit(5);
                if (frame == 20 && write(ready[1], "x", 1) != 1)
                    _exit(4);
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // return 0 instead of leaving it to wait forever.
        close(ready[1]);
        char c = 0;
        ASSERT_EQ(read(ready[0], &c, 1), 1);
        close(ready[0]);
        // Waits 5, 15 and 25 ms in the three rounds, so the kill lands at different points of the
        // work.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 10 * round));
        // This signal can't be caught, so the child gets no chance to commit or close its store.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // False if the child had already left through one of its _exit codes, in which case the
        // round would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status));

        auto store = OpenOk(file);
        ASSERT_TRUE(store);
        // The default "0" still parses if the key is missing, and then fails the check for at
        // least 20.
        const int frame = std::stoi(store->GetString("frame", "0"));
        EXPECT_GE(frame, 20);
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(store->GetInt(Numbered("k", k)), frame) << "key k" << k;
    }
}

TEST_F(PrefStoreTest, JournalIsCopiedIntoTheFileWhileTheStoreStaysOpen) {
    auto store = OpenOk(file);
    // Enough commits to fill the journal past the point where the background copy starts.
    for (int i = 1; i <= 6000; ++i) {
        // Each commit adds pages to the journal, while the table stays small: one counter and 50
        // padding keys that are overwritten in turn.
        store->SetInt("n", i);
        store->SetString(Numbered("pad", i % 50), std::string(200, 'x'));
        ASSERT_TRUE(store->Commit());
    }
    // The main file alone (without its journal) shows what has been copied so far.
    const fs::path copy = dir / "copy.sqlite3";
    int copied = 0;
    // Allows about two seconds of waiting. The copy has another name and thus no journal beside
    // it, so "n" appears in it once the background work has reached the main file.
    for (int tries = 0; tries < 200 && copied == 0; ++tries) {
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        auto rows = OnDisk(copy);
        if (rows.count("n"))
            copied = std::stoi(rows["n"].substr(4));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // How far the background copy has got depends on timing, so any committed value of "n" will
    // do.
    EXPECT_GT(copied, 0);
    // Commits back to back outrun the background copy; unchecked, the journal would pass 24 MB.
    EXPECT_LT(fs::file_size(dir / "prefs.sqlite3-wal"), 16u << 20) << "the journal is reused";
}

TEST_F(PrefStoreTest, CheckpointLeavesEverythingInTheFileAndAnEmptyJournal) {
    auto store = OpenOk(file);
    store->SetInt("Gold", 9);
    ASSERT_TRUE(store->Commit());
    ASSERT_TRUE(store->Checkpoint());
    // The journal is emptied but still there, because the store remains open.
    EXPECT_EQ(fs::file_size(dir / "prefs.sqlite3-wal"), 0u);
    const fs::path copy = dir / "copy.sqlite3";
    fs::copy_file(file, copy);
    EXPECT_EQ(OnDisk(copy).at("Gold"), "int:9");
}

namespace {

using BadFileCase = testing_support::FileCase;

// Runs the test below once per kind of damage. Each case has a name and a function that puts the
// bad file or folder at the path.
class PrefStoreBadFileTest : public PrefStoreTest,
                             public ::testing::WithParamInterface<BadFileCase> {};

} // namespace

TEST_P(PrefStoreBadFileTest, UnreadableFileWithoutBackupsIsMovedAsideIntactAndTheStoreStartsEmpty) {
    GetParam().apply(file);
    // Noted before opening, which moves whatever is at the path.
    const bool wasFolder = fs::is_directory(file);
    const std::string before = wasFolder ? "" : ReadBytes(file);
    LogCapture log;
    auto store = OpenOk(file);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->size(), 0u);

    const auto aside = AsideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    // Searching backwards from position 0 can match just at the start, so this tests that the new
    // name begins with the old path.
    EXPECT_EQ(aside[0].string().rfind(file.string() + ".unreadable-", 0), 0u);
    if (wasFolder)
        EXPECT_TRUE(fs::is_directory(aside[0]));
    else
        EXPECT_EQ(ReadBytes(aside[0]), before) << "moved, not rewritten";
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Log::Level::Warning);
    // The trailing space matters: the path of the moved file also begins with this path but goes
    // on with ".unreadable-", so it can't satisfy the check.
    EXPECT_NE(lines[0].text.find(file.string() + " "), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(aside[0].string()), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("no saved progress"), std::string::npos) << lines[0].text;
    ASSERT_TRUE(store->restoration());
    EXPECT_EQ(store->restoration()->movedAside, aside[0]);
    EXPECT_TRUE(store->restoration()->backup.empty());

    // The fresh file must work as a normal store: the value survives a reopen, and the second open
    // moves nothing aside.
    store->SetInt("Gold", 50);
    store.reset();
    store = OpenOk(file);
    EXPECT_EQ(store->GetInt("Gold"), 50);
    EXPECT_EQ(AsideFiles(dir).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefStoreBadFileTest,
    ::testing::Values(
        BadFileCase{"Garbage",
                    [](const fs::path& f) {
                        WriteBytes(f, std::string(5000, '\x5a') + "not a database at all");
                    }},
        BadFileCase{"TruncatedStore",
                    [](const fs::path& f) {
                        {
                            // Backups are off because this case needs a damaged file with none
                            // beside it; closing the store could otherwise leave one.
                            PrefStore::OpenOptions noBackups;
                            noBackups.backups = false;
                            auto r = PrefStore::Open(f, noBackups);
                            for (int i = 0; i < 400; ++i)
                                r.store->SetString(Numbered("key", i), std::string(300, 'v'));
                        }
                        // The block above has closed the store, so the 400 values of 300 bytes are
                        // in the main file and its size is final.
                        const auto size = fs::file_size(f);
                        // Keeps the start of the file, so it still looks like a database, but cuts
                        // off nearly half. The extra 1000 bytes put the cut inside a page and not
                        // on a boundary.
                        fs::resize_file(f, size / 2 + 1000);
                    }},
        BadFileCase{"EmptyFolder", [](const fs::path& f) { fs::create_directory(f); }},
        BadFileCase{"OneByte", [](const fs::path& f) { WriteBytes(f, "S"); }},
        BadFileCase{"HeaderOnly",
                    [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16)); }},
        BadFileCase{"ForeignDatabase",
                    [](const fs::path& f) {
                        // A sound SQLite file, but without a prefs table.
                        RawExec(f, "CREATE TABLE scores (name TEXT, points INTEGER);"
                                   "INSERT INTO scores VALUES ('a', 1);");
                    }},
        BadFileCase{"WrongColumns",
                    [](const fs::path& f) {
                        // The table has the expected name but not the columns key, kind and value,
                        // so finding the name isn't proof enough.
                        RawExec(f, "CREATE TABLE prefs (k TEXT PRIMARY KEY, v);"
                                   "INSERT INTO prefs VALUES ('Gold', 5);");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreTest, SecondUnreadableFileDoesNotReplaceTheFirstOneMovedAside) {
    WriteBytes(file, std::string(4096, 'A'));
    // The returned store is a temporary and closes at the end of this statement, before its files
    // are removed below.
    ASSERT_TRUE(OpenOk(file));
    fs::remove(file);
    fs::remove(dir / "prefs.sqlite3-wal");
    fs::remove(dir / "prefs.sqlite3-shm");
    WriteBytes(file, std::string(4096, 'B'));
    ASSERT_TRUE(OpenOk(file));
    const auto aside = AsideFiles(dir);
    ASSERT_EQ(aside.size(), 2u);
    // A set, because the sorted names needn't follow the order in which the files were moved. One
    // byte of each is enough to tell the two apart.
    std::set<std::string> contents{ReadBytes(aside[0]).substr(0, 1),
                                   ReadBytes(aside[1]).substr(0, 1)};
    EXPECT_EQ(contents, (std::set<std::string>{"A", "B"}));
}

// Root ignores permission bits, so these places are ones that can't be written by anyone.
TEST_F(PrefStoreTest, UnwritableLocationFailsWithThePathAndTouchesNothing) {
    WriteBytes(dir / "file.txt", "keep me");
    // The first path has a plain file where a folder is needed, the second needs a folder made
    // under /proc, and the third is an existing file that isn't a database and must not be moved.
    const fs::path cases[] = {dir / "file.txt" / "prefs.sqlite3",
                              "/proc/self/beantobar/prefs.sqlite3", "/proc/version", ""};
    for (const fs::path& p : cases) {
        auto r = PrefStore::Open(p);
        EXPECT_FALSE(r) << p;
        EXPECT_NE(r.error.find(p.string()), std::string::npos) << r.error;
    }
    EXPECT_EQ(ReadBytes(dir / "file.txt"), "keep me");
    EXPECT_TRUE(fs::exists("/proc/version"));
}

TEST_F(PrefStoreTest, FolderWithFilesInItAtThePathIsRefusedNotMoved) {
    // Unlike the empty folder among the bad-file cases, which is moved aside, this one holds
    // someone's file, so opening has to fail and leave it in place.
    fs::create_directory(file);
    WriteBytes(file / "notes.txt", "mine");
    auto r = PrefStore::Open(file);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(file.string()), std::string::npos) << r.error;
    EXPECT_EQ(ReadBytes(file / "notes.txt"), "mine");
    EXPECT_TRUE(AsideFiles(dir).empty());
}

// Keys written for the first time take entries the store made ahead; more of them than it made,
// keys longer than the room each entry has, and keys deleted and written again must all end up
// in the store and the file exactly as written, including when the file is written again from
// what the writer holds (it went while the game ran).
TEST_F(PrefStoreTest, ManyNewKeysDeletedAndWrittenAgainReachTheFileAsWritten) {
    // A model of what the store should hold, changed in step with it. Being a sorted map, it also
    // yields the keys in the order Keys() returns them.
    std::map<std::string, int> expected;
    auto store = OpenOk(file);
    ASSERT_TRUE(store);
    const std::string longTail(70, 'x');
    for (int i = 0; i < 150; ++i) {
        // Three shapes of key in turn: 0 gives "k0", 1 gives "PROCESSEMPLOYMONEY1", and 2 gives 70
        // x's followed by "2".
        const std::string key = (i % 3 == 0   ? "k"
                                 : i % 3 == 1 ? "PROCESSEMPLOYMONEY"
                                              : longTail) +
                                std::to_string(i);
        store->SetInt(key, i);
        expected[key] = i;
        if (i % 10 == 9) {
            ASSERT_TRUE(store->Commit()); // across several frames on their way to the file
        }
    }
    // Every fourth key deleted, then half of those written again with a new value: the entries
    // given back are taken by other keys.
    int n = 0;
    // The loop header moves just the counter, since erase already returns the next iterator. Of
    // the 150 keys those at positions 0, 4 and so on up to 148 go, 38 in all.
    for (auto it = expected.begin(); it != expected.end(); ++n) {
        if (n % 4 != 0) {
            ++it;
            continue;
        }
        // Comes before the erase, which destroys the string that it->first refers to.
        store->DeleteKey(it->first);
        it = expected.erase(it);
    }
    // Steps of 8 give 19 new keys, half of the 38 deleted. Their tails run from no x's to 48, so
    // short and long keys are mixed, and the values are negative or zero.
    for (int i = 0; i < 150; i += 8) {
        const std::string key = "again" + std::to_string(i) + longTail.substr(0, i % 50);
        store->SetInt(key, -i);
        expected[key] = -i;
    }
    ASSERT_TRUE(store->Commit());

    std::vector<std::string> keys;
    for (auto& [key, value] : expected) {
        keys.push_back(key);
        // 12345 is not among the values written, so a missing key can't pass for a stored one.
        EXPECT_EQ(store->GetInt(key, 12345), value) << key;
    }
    EXPECT_EQ(store->Keys(), keys);

    LogCapture log;
    // The store still has these files open; on this platform they can be removed from the folder
    // all the same.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    // A single new change goes out after the files are gone, so the other 131 keys found after
    // reopening must come from what was still held in memory.
    store->SetInt("LastOne", 1);
    expected["LastOne"] = 1;
    ASSERT_TRUE(store->Commit());
    store.reset();

    auto again = OpenOk(file);
    ASSERT_TRUE(again);
    std::vector<std::string> stored;
    for (auto& [key, value] : expected) {
        stored.push_back(key);
        EXPECT_EQ(again->GetInt(key, 12345), value) << key;
    }
    EXPECT_EQ(again->Keys(), stored);
}

// ---- Without threads, as in a browser: the frame's end commits its writes itself ----

struct PrefStoreInlineTest : PrefStoreTest {
    // As a fixture member it is in force before the test body opens a store and until after the
    // body's locals have closed.
    testing_support::NoThreads noThreads;

    // Lets a test set a backup interval short enough to wait for.
    std::unique_ptr<PrefStore> OpenWithBackupsEvery(std::chrono::milliseconds interval) {
        PrefStore::OpenOptions options;
        options.backupInterval = interval;
        auto r = PrefStore::Open(file, options);
        EXPECT_TRUE(r) << r.error;
        return std::move(r.store);
    }
};

// With pays switched off the component still updates but writes nothing, which gives the frames
// without changes that the test below needs.
struct Payer : Component {
    PrefStore* store = nullptr;
    bool pays = true;
    void Update() override {
        if (!pays)
            return;
        store->SetInt("Gold", store->GetInt("Gold", 50) - 1);
        store->SetInt("LOCKMONEY", store->GetInt("LOCKMONEY", 5) - 1);
    }
};

TEST_F(PrefStoreInlineTest, EachFrameIsOnDiskWhenItEndsAndNoThreadIsStarted) {
    // Counted before the engine and the store exist, so a thread started by either would show in
    // the later comparisons.
    const int threads = testing_support::RunningThreads();
    Engine engine;
    auto store = OpenOk(file);
    store->AttachTo(engine);
    auto* payer = GameObject::Create("pad")->AddComponent<Payer>();
    payer->store = store.get();
    EXPECT_EQ(testing_support::RunningThreads(), threads);

    for (int frame = 1; frame <= 3; ++frame) {
        const std::uint64_t changes = store->diskChanges();
        engine.Step(1.0f / 60);
        // Frame 1 leaves 49 and 4, frame 2 leaves 48 and 3, frame 3 leaves 47 and 2. Each frame
        // must have ended in one change of the disk, not one per key.
        EXPECT_EQ(OnDisk(file), (std::map<std::string, std::string>{
                                    {"Gold", "int:" + std::to_string(50 - frame)},
                                    {"LOCKMONEY", "int:" + std::to_string(5 - frame)}}))
            << "frame " << frame << ", with no commit asked for";
        EXPECT_FALSE(store->HasPendingChanges());
        EXPECT_EQ(store->diskChanges(), changes + 1) << "a frame that wrote changed the disk";
    }
    payer->pays = false;
    const std::uint64_t changes = store->diskChanges();
    engine.Step(1.0f / 60);
    EXPECT_EQ(store->diskChanges(), changes) << "a frame that wrote nothing left the disk alone";
    EXPECT_EQ(testing_support::RunningThreads(), threads);

    store.reset();
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite3-wal")) << "closed, the journal folded in";
    EXPECT_TRUE(fs::exists(PrefStore::BackupPath(file, 1))) << "the closing backup";
}

TEST_F(PrefStoreInlineTest, AFailedCommitIsTriedAgainAtTheEndOfALaterFrame) {
    Engine engine;
    auto store = OpenOk(file);
    store->AttachTo(engine);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    store->SetInt("Gold", 20);
    // The commit at this frame's end meets the other connection's lock, so the change stays
    // pending and the error is kept for the caller.
    engine.Step(1.0f / 60);
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_NE(store->commitError().find(file.string()), std::string::npos);
    EXPECT_EQ(log.Lines().size(), 1u) << "said on the frame's own thread, once";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // A quarter of a second on, a frame that writes nothing is when the retry falls due.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // No frame ran during the wait, so although the lock was gone the change stayed pending; this
    // Step gives the store its chance to retry.
    engine.Step(1.0f / 60);
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(store->commitError().empty());
    EXPECT_EQ(OnDisk(file).at("Gold"), "int:20");
}

TEST_F(PrefStoreInlineTest, ABackupIsTakenAtTheEndOfTheFirstFrameAfterItFallsDue) {
    Engine engine;
    auto store = OpenWithBackupsEvery(std::chrono::milliseconds(20));
    store->AttachTo(engine);
    store->SetInt("Gold", 45);
    engine.Step(1.0f / 60);
    // Twice the interval, so the backup is overdue, yet without a frame it must not appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(fs::exists(PrefStore::BackupPath(file, 1))) << "nothing works between frames";
    // Taken after the first frame's commit. The next frame writes no keys, so the one added change
    // can be just the backup.
    const std::uint64_t changes = store->diskChanges();
    engine.Step(1.0f / 60);
    EXPECT_TRUE(fs::exists(PrefStore::BackupPath(file, 1)));
    EXPECT_EQ(store->diskChanges(), changes + 1) << "the backup is a change of the disk";
}

// A child process plays frame after frame and reports each frame's end down a pipe; killed at
// some point, it leaves the last frame it reported or the one after, whole.
TEST_F(PrefStoreInlineTest, AKilledProcessLosesAtMostTheFrameItWasIn) {
    for (int round = 0; round < 3; ++round) {
        fs::remove(file);
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(reports[0]);
            auto r = PrefStore::Open(file);
            if (!r)
                _exit(3);
            // A fixed-width number lets the parent read whole reports of four bytes. Writes this
            // small go into a pipe in one piece, so a kill can't leave half a number.
            for (int32_t frame = 1;; ++frame) {
                for (int k = 0; k < 10; ++k)
                    r.store->SetInt(Numbered("k", k), frame);
                r.store->SetInt("frame", frame);
                r.store->Submit(); // the end of the frame
                // Sent after Submit has returned, and without threads Submit has then committed
                // the frame, so a reported frame is already on disk.
                if (write(reports[1], &frame, sizeof frame) != sizeof frame)
                    _exit(4);
            }
        }
        close(reports[1]);
        int32_t last = 0;
        // Reads until frame 20, 30 or 40 has been reported, depending on the round, so each kill
        // comes at a different point.
        while (last < 20 + 10 * round)
            ASSERT_EQ(read(reports[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Collects the reports still in the pipe after the child's death, so that last is the
        // final one sent. It ends because no write end is open any more and read returns 0.
        for (int32_t next = 0; read(reports[0], &next, sizeof next) == sizeof next;)
            last = next;
        close(reports[0]);

        auto store = OpenOk(file);
        ASSERT_TRUE(store);
        const int frame = store->GetInt("frame");
        // The kill can fall between a commit and its report: with 37 as the last report, the file
        // may hold 37 or 38. A lower number would be a lost frame.
        EXPECT_TRUE(frame == last || frame == last + 1)
            << "frame " << frame << " on disk, " << last << " reported";
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(store->GetInt(Numbered("k", k)), frame) << "key k" << k;
    }
}
