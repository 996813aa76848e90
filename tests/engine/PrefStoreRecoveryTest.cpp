// A store that finds damage never loses progress to it: a damaged file is moved aside and the
// newest good backup takes its place, a single unusable row is restored alone, and a store
// written before rows had checksums is kept, key for key.
#include "engine/log/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/RowChecksum.h"

#include "support/StoreFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

using namespace engine;
namespace fs = std::filesystem;
using testing_support::RawExec;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// The match is a plain substring of the file name. The -wal and -shm files that SQLite keeps
// beside a database are left out, so the counts taken below are of main files alone, and the
// result is sorted because a directory is listed in no fixed order.
std::vector<fs::path> FilesWith(const fs::path& dir, const std::string& part) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(part) != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Both conditions must hold on the same line: the exact level, and the text anywhere within it. A
// warning that was logged as info does not count.
bool Mentions(const LogCapture& log, Log::Level level, const std::string& text) {
    for (const auto& line : log.Lines())
        if (line.level == level && line.text.find(text) != std::string::npos)
            return true;
    return false;
}

// A tool's view of the store: it leaves the backups as they are.
PrefStore::OpenOptions NoBackups() {
    PrefStore::OpenOptions options;
    options.backups = false;
    return options;
}

// The game's view of which kinds go where: the keys it knows have one, any other key may hold
// any kind.
std::optional<PrefKind> GameKinds(std::string_view key) {
    if (key == "Name")
        return PrefKind::Text;
    if (key == "Gold" || key == "GARDENLV" || key == "LOCKMONEY")
        return PrefKind::Int;
    return std::nullopt;
}

struct PrefStoreRecoveryTest : ::testing::Test {
    testing_support::TempDir tmp;
    fs::path dir = tmp.path();
    fs::path file = dir / "prefs.sqlite3";

    // Opens with the game's kinds, so a "Gold" that is not an int counts as damage here, while a
    // store opened through NoBackups takes it as it is. A failed open is recorded with its error
    // and the test goes on with whatever store the result holds.
    std::unique_ptr<PrefStore> Open(bool backups = true) {
        PrefStore::OpenOptions options;
        options.expectedKind = GameKinds;
        options.backups = backups;
        auto r = PrefStore::Open(file, options);
        EXPECT_TRUE(r) << r.error;
        return std::move(r.store);
    }

    // A store the game has played a while: closed cleanly, so its backup holds the same.
    void Played() {
        // The store is closed when this function returns, and that close is what writes the file
        // and its first backup. Callers can therefore damage the file straight away.
        auto store = Open();
        store->SetInt("Gold", 45);
        store->SetInt("GARDENLV", 1);
        store->SetInt("LOCKMONEY", 50);
        store->SetString("Name", "Cocoa grove of the north hill");
    }

    // A restored store is a store like any other: it keeps what is written to it, and the next
    // start finds nothing to repair.
    void ExpectAStoreLikeAnyOther(std::unique_ptr<PrefStore> store) {
        store->SetInt("Gold", 40);
        store.reset();
        store = Open();
        EXPECT_EQ(store->GetInt("Gold"), 40);
        EXPECT_FALSE(store->restoration());
    }

    static void ExpectPlayed(const PrefStore& store) {
        EXPECT_EQ(store.GetInt("Gold"), 45);
        EXPECT_EQ(store.GetInt("GARDENLV"), 1);
        EXPECT_EQ(store.GetInt("LOCKMONEY"), 50);
        EXPECT_EQ(store.GetString("Name"), "Cocoa grove of the north hill");
    }
};

// Flips one bit of the first occurrence of `text` in the file.
void FlipIn(const fs::path& f, const std::string& text) {
    // When the text is not in the file the assertion leaves the function before anything is
    // written, so a case can't pass by damaging nothing.
    std::string bytes = ReadBytes(f);
    const auto at = bytes.find(text);
    ASSERT_NE(at, std::string::npos) << text;
    // The byte in the middle is changed and the length stays the same. For "LOCKMONEY" that is
    // index 4, where M becomes L and the key reads "LOCKLONEY"; for "north hill" it is index 5,
    // where the space becomes an exclamation mark.
    bytes[at + text.size() / 2] ^= 0x01;
    WriteBytes(f, bytes);
}

// Flips one bit of one byte of the file's header.
template <int Byte, int Bit> void FlipBit(const fs::path& f) {
    std::string bytes = ReadBytes(f);
    ASSERT_GT(bytes.size(), 100u);
    bytes[Byte] = static_cast<char>(bytes[Byte] ^ (1 << Bit));
    WriteBytes(f, bytes);
}

// A pragma's answer on a file, read with a connection of the test's own.
std::int64_t Pragma(const fs::path& f, const std::string& name) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

using DamageCase = testing_support::FileCase;

class PrefStoreDamageTest : public PrefStoreRecoveryTest,
                            public ::testing::WithParamInterface<DamageCase> {};

} // namespace

TEST_P(PrefStoreDamageTest, DamagedFileIsMovedAsideAndTheNewestBackupRestored) {
    Played();
    ASSERT_TRUE(fs::exists(PrefStore::BackupPath(file, 1)));
    GetParam().apply(file);
    const std::string damaged = ReadBytes(file);

    LogCapture log;
    auto store = Open();
    ASSERT_TRUE(store);
    ExpectPlayed(*store);

    const auto aside = FilesWith(dir, ".unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadBytes(aside[0]), damaged) << "moved, not rewritten";
    ASSERT_TRUE(store->restoration());
    EXPECT_EQ(store->restoration()->movedAside, aside[0]);
    EXPECT_EQ(store->restoration()->backup, PrefStore::BackupPath(file, 1));
    EXPECT_NEAR(static_cast<double>(store->restoration()->backupTime),
                static_cast<double>(std::time(nullptr)), 60.0);
    EXPECT_TRUE(Mentions(log, Log::Level::Warning, aside[0].string()));
    EXPECT_TRUE(Mentions(log, Log::Level::Warning, "restored the backup taken at"));

    ExpectAStoreLikeAnyOther(std::move(store));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefStoreDamageTest,
    ::testing::Values(
        DamageCase{"OneByteLeft", [](const fs::path& f) { fs::resize_file(f, 1); }},
        DamageCase{"LastByteCut",
                   [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }},
        DamageCase{"LastByteFlipped",
                   [](const fs::path& f) {
                       std::string bytes = ReadBytes(f);
                       bytes.back() ^= 0x20;
                       WriteBytes(f, bytes);
                   }},
        DamageCase{"FlipInAKeyName", [](const fs::path& f) { FlipIn(f, "LOCKMONEY"); }},
        DamageCase{"FlipInAText", [](const fs::path& f) { FlipIn(f, "north hill"); }},
        DamageCase{"Emptied", [](const fs::path& f) { fs::resize_file(f, 0); }},
        // The header's write version: SQLite opens the file read-only, every save would fail.
        DamageCase{"WriteVersionLowBit", FlipBit<18, 0>},
        DamageCase{"WriteVersionHighBit", FlipBit<18, 7>},
        // Its schema format: SQLite refuses the file.
        DamageCase{"SchemaFormat", FlipBit<47, 0>},
        DamageCase{"SchemaFormatHighBit", FlipBit<47, 6>},
        // The layout's version: it reads as a store of a newer game.
        DamageCase{"LayoutVersionLowByte", FlipBit<63, 1>},
        DamageCase{"LayoutVersionHighByte", FlipBit<60, 0>},
        DamageCase{"Overwritten",
                   [](const fs::path& f) { WriteBytes(f, std::string(8192, '\x5a')); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreRecoveryTest, DamagedNewestBackupGivesWayToTheOlderOne) {
    Played();
    {
        // This second run changes a value, so closing it moves the first backup to place 2 and
        // writes a new one at place 1.
        auto store = Open();
        store->SetInt("Gold", 30);
    } // backup-1: gold 30, backup-2: gold 45
    // With both the file and backup 1 spoiled, only backup 2 is left to use. Gold must then read
    // 45, the value from the first run, and not 30.
    FlipIn(PrefStore::BackupPath(file, 1), "LOCKMONEY");
    WriteBytes(file, "x");

    auto store = Open();
    ExpectPlayed(*store);
    EXPECT_EQ(store->restoration()->backup, PrefStore::BackupPath(file, 2));
    EXPECT_EQ(FilesWith(dir, ".backup-1.unreadable-").size(), 1u)
        << "the damaged backup is kept aside, never rotated in as a good one";
}

TEST_F(PrefStoreRecoveryTest, BackupsRollOverTwoGenerations) {
    auto store = Open();
    // After the third backup, 30 is in place 1, 20 in place 2, and 10 has dropped out. Closing the
    // store must not add another backup, or both places would hold 30.
    for (int gold : {10, 20, 30}) {
        store->SetInt("Gold", gold);
        ASSERT_TRUE(store->TakeBackup());
    }
    store.reset();
    // No file under this working name may stay behind once the backups are done.
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite3.backup-new"));
    auto read = [](const fs::path& p) {
        // A copy that does not open gives -1, which matches neither expected value, so it shows up
        // as a failed check and not as a crash.
        auto r = PrefStore::Open(p, NoBackups());
        return r ? r.store->GetInt("Gold") : -1;
    };
    // The copies are checked by opening them as stores of their own.
    const fs::path first = dir / "first.sqlite3", second = dir / "second.sqlite3";
    fs::copy_file(PrefStore::BackupPath(file, 1), first);
    fs::copy_file(PrefStore::BackupPath(file, 2), second);
    EXPECT_EQ(read(first), 30);
    EXPECT_EQ(read(second), 20);
    EXPECT_FALSE(fs::exists(PrefStore::BackupPath(file, 3)));
}

TEST_F(PrefStoreRecoveryTest, ARunThatChangesNothingLeavesTheBackupsAlone) {
    Played();
    // The bytes are compared, not just the values, so even a backup rewritten with the same
    // content would be noticed.
    const std::string backup = ReadBytes(PrefStore::BackupPath(file, 1));
    for (int run = 0; run < 3; ++run) {
        auto store = Open();
        ExpectPlayed(*store);
    }
    EXPECT_EQ(ReadBytes(PrefStore::BackupPath(file, 1)), backup);
    EXPECT_FALSE(fs::exists(PrefStore::BackupPath(file, 2)))
        << "idle runs would otherwise push the older generation out";
}

// A game that may end without closing its store (a page a browser discards) backs up what it
// changed whenever it is sent away, and leaves the backups alone when nothing changed.
TEST_F(PrefStoreRecoveryTest, BackingUpChangesTakesABackupOnlyOfWhatNoBackupHasYet) {
    Played();
    auto store = Open();
    const std::string before = ReadBytes(PrefStore::BackupPath(file, 1));
    ASSERT_TRUE(store->BackUpChanges());
    EXPECT_EQ(ReadBytes(PrefStore::BackupPath(file, 1)), before) << "nothing changed";
    EXPECT_FALSE(fs::exists(PrefStore::BackupPath(file, 2)));

    store->SetInt("Gold", 77); // not yet committed: backing up commits it first
    ASSERT_TRUE(store->BackUpChanges());
    ASSERT_TRUE(fs::exists(PrefStore::BackupPath(file, 2)));
    EXPECT_EQ(ReadBytes(PrefStore::BackupPath(file, 2)), before) << "the older generation";
    const std::string after = ReadBytes(PrefStore::BackupPath(file, 1));
    ASSERT_TRUE(store->BackUpChanges());
    EXPECT_EQ(ReadBytes(PrefStore::BackupPath(file, 1)), after) << "backed up once";

    // What a game that then ends with no clean close falls back to.
    const std::string copy = (dir / "as-left.sqlite3").string();
    fs::copy_file(PrefStore::BackupPath(file, 1), copy);
    auto r = PrefStore::Open(copy, NoBackups());
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.store->GetInt("Gold"), 77);
}

TEST_F(PrefStoreRecoveryTest, StoreWithNoBackupYetGetsOneWhenItClosesEvenUnchanged) {
    {
        // With backups off, closing the store saves the value but leaves no backup, which is the
        // state this test starts from.
        auto store = Open(/*backups=*/false); // as the prefs tool writes
        store->SetInt("Gold", 45);
    }
    ASSERT_FALSE(fs::exists(PrefStore::BackupPath(file, 1)));
    { auto store = Open(); }
    ASSERT_TRUE(fs::exists(PrefStore::BackupPath(file, 1)));
    fs::resize_file(file, 1);
    // The single byte left in the file holds no value, so 45 can only come from the backup made by
    // the idle open and close above. The store opened here lives until the end of this statement.
    EXPECT_EQ(Open()->GetInt("Gold"), 45);
}

TEST_F(PrefStoreRecoveryTest, BackupsAreTakenEveryFewMinutesOfPlay) {
    PrefStore::OpenOptions options;
    // A short interval stands in for minutes of play. The store stays open for the whole test, so
    // the backup can't come from closing it.
    options.backupInterval = std::chrono::milliseconds(20);
    auto r = PrefStore::Open(file, options);
    ASSERT_TRUE(r) << r.error;
    r.store->SetInt("Gold", 45);
    r.store->Submit();
    bool taken = false;
    // Waits up to 500 times 10 ms, about five seconds, and stops as soon as the backup appears, so
    // a normal run is short and a slow one still passes.
    for (int tries = 0; tries < 500 && !taken; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        taken = fs::exists(PrefStore::BackupPath(file, 1));
    }
    EXPECT_TRUE(taken);
}

TEST_F(PrefStoreRecoveryTest, StoreWithoutChecksumsIsBackedUpAndMigratedWithEveryValue) {
    // The layout stores had before their rows carried checksums.
    RawExec(file, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)"
                  " WITHOUT ROWID;"
                  "INSERT INTO prefs VALUES ('Gold', 'int', 45);"
                  "INSERT INTO prefs VALUES ('ISLOCK1', 'int', 0);"
                  "INSERT INTO prefs VALUES ('Min', 'int', -2147483648);"
                  "INSERT INTO prefs VALUES ('Third', 'float', 0.3333333432674408);"
                  "INSERT INTO prefs VALUES ('NaN', 'float', 'nan');"
                  "INSERT INTO prefs VALUES ('Name', 'text', '巧克力\ttab');"
                  "INSERT INTO prefs VALUES ('Empty', 'text', '');");
    const std::string before = ReadBytes(file);
    LogCapture log;
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->restoration()) << "an older layout is not damage";
    auto expectAll = [](const PrefStore& s) {
        EXPECT_EQ(s.Keys(), (std::vector<std::string>{"Empty", "Gold", "ISLOCK1", "Min", "NaN",
                                                      "Name", "Third"}));
        EXPECT_EQ(s.GetInt("Gold"), 45);
        // The default passed is 1, so a stored 0 can't be mistaken for a missing key.
        EXPECT_EQ(s.GetInt("ISLOCK1", 1), 0);
        EXPECT_EQ(s.GetInt("Min"), std::numeric_limits<std::int32_t>::min());
        // The decimal in the table is the float nearest to one third written out as a double, so
        // narrowing it gives back exactly the same float.
        EXPECT_EQ(s.GetFloat("Third"), 1.0f / 3.0f);
        // SQLite turns a NaN bound as a number into NULL, so the row holds the word 'nan' as text
        // and the store has to read it back as a float.
        EXPECT_TRUE(std::isnan(s.GetFloat("NaN")));
        EXPECT_EQ(s.GetString("Name"), "巧克力\ttab");
        EXPECT_EQ(s.Kind("Empty"), PrefKind::Text);
    };
    expectAll(*store);
    // Only the 16-byte header that marks an SQLite file is compared here. The values in this
    // backup are checked at the end, by opening a copy of it.
    EXPECT_EQ(ReadBytes(PrefStore::BackupPath(file, 1)).substr(0, 16), before.substr(0, 16));
    EXPECT_TRUE(Mentions(log, Log::Level::Info, "added them"));
    store.reset();

    // The file now carries checksums: a later flip in it is caught.
    store = Open();
    expectAll(*store);
    EXPECT_FALSE(store->restoration());
    store.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The file is read without the store, so this shows what was really saved. All seven rows
    // inserted above must have a checksum that is not zero.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE checksum != 0", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 7);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // And the backup taken before the change still opens as the store it was.
    const fs::path copy = dir / "old.sqlite3";
    fs::copy_file(PrefStore::BackupPath(file, 1), copy);
    auto old = PrefStore::Open(copy, NoBackups());
    ASSERT_TRUE(old) << old.error;
    expectAll(*old.store);
}

namespace {

// A row as the store would write it, checksum included, but with a value the game can't use.
void InsertSoundRow(const fs::path& f, const std::string& key, const std::string& kind,
                    const std::string& blob) {
    // These cells mirror what is bound below, text for the key and the kind and a blob for the
    // value, so that the checksum agrees with the row when it is read back.
    StoredCell k{SQLITE_TEXT, 0, 0.0, key}, t{SQLITE_TEXT, 0, 0.0, kind},
        v{SQLITE_BLOB, 0, 0.0, blob};
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(f.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The key is already in the file after Played, so a plain insert would fail on the primary
    // key; the row has to be replaced.
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs VALUES (?1, ?2, ?3, ?4)", -1,
                                 &stmt, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 4, RowChecksum(k, t, v));
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

using KeyDamageCase = testing_support::FileCase;

class PrefStoreKeyDamageTest : public PrefStoreRecoveryTest,
                               public ::testing::WithParamInterface<KeyDamageCase> {};

// Written as sound rows, so that only "Gold" is wrong and the file as a whole is not.
void SetWithoutKinds(const fs::path& f, const std::string& key, PrefValue value) {
    // No expected kinds are given, so the store accepts a "Gold" that Open would refuse. Backups
    // are off so that the bad value is not copied over the good one; the value is saved when the
    // store closes at the end of this function.
    auto r = PrefStore::Open(f, NoBackups());
    ASSERT_TRUE(r) << r.error;
    r.store->Set(key, std::move(value));
}

} // namespace

TEST_P(PrefStoreKeyDamageTest, KeyOfTheWrongKindIsRestoredAloneFromTheBackup) {
    Played();
    {
        // Progress made since the backup is kept: only the damaged key goes back.
        auto r = PrefStore::Open(file, NoBackups());
        // The file now has 20 and the backup still has 50. Restoring the whole backup would bring
        // back 50, so the later check for 20 shows that only one key was taken from it.
        r.store->SetInt("LOCKMONEY", 20);
    }
    GetParam().apply(file);
    LogCapture log;
    auto store = Open();
    EXPECT_EQ(store->GetInt("Gold"), 45);
    EXPECT_EQ(store->GetInt("LOCKMONEY"), 20);
    EXPECT_EQ(store->GetString("Name"), "Cocoa grove of the north hill");
    ASSERT_TRUE(store->restoration());
    EXPECT_TRUE(store->restoration()->movedAside.empty());
    EXPECT_EQ(store->restoration()->restoredKeys, std::vector<std::string>{"Gold"});
    EXPECT_TRUE(Mentions(log, Log::Level::Warning, "\"Gold\""));
    EXPECT_TRUE(FilesWith(dir, ".unreadable-").empty());
    store.reset();
    store = Open();
    EXPECT_EQ(store->Kind("Gold"), PrefKind::Int) << "the repair was saved";
    EXPECT_FALSE(store->restoration());
}

// Text and Float are kinds the store knows but GameKinds does not allow for "Gold". Blob claims to
// be an int while its value is bytes, and UnknownKind has a kind name that is none of int, float
// or text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefStoreKeyDamageTest,
    ::testing::Values(
        KeyDamageCase{"Text",
                      [](const fs::path& f) { SetWithoutKinds(f, "Gold", std::string("45")); }},
        KeyDamageCase{"Float", [](const fs::path& f) { SetWithoutKinds(f, "Gold", 45.0f); }},
        KeyDamageCase{"Blob", [](const fs::path& f) { InsertSoundRow(f, "Gold", "int", "45"); }},
        KeyDamageCase{"UnknownKind",
                      [](const fs::path& f) { InsertSoundRow(f, "Gold", "colour", "gold"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreRecoveryTest, DamagedKeyNoBackupHoldsReadsAsItsDefaultWithAWarning) {
    // Backups are off in this helper, so no backup is ever made and the bad key has nowhere to be
    // restored from. GARDENLV is written as an int, which is right for it, and must come through
    // untouched.
    SetWithoutKinds(file, "Gold", std::string("lots"));
    SetWithoutKinds(file, "GARDENLV", 2);
    LogCapture log;
    auto store = Open();
    EXPECT_FALSE(store->HasKey("Gold"));
    EXPECT_EQ(store->GetInt("GARDENLV"), 2);
    ASSERT_TRUE(store->restoration());
    // The key is listed as reset, not as restored, because its value was dropped and nothing took
    // its place.
    EXPECT_EQ(store->restoration()->resetKeys, std::vector<std::string>{"Gold"});
    EXPECT_TRUE(Mentions(log, Log::Level::Warning, "\"Gold\" holds text \"lots\""))
        << "the value it held is in the log, not lost unseen";
}

// A store that really comes from a newer game carries its layout's version twice, as this game
// writes its own; such a store is left exactly as it is, for that game.
TEST_F(PrefStoreRecoveryTest, StoreOfANewerGameIsLeftUntouched) {
    Played();
    const std::int64_t version = Pragma(file, "user_version");
    ASSERT_EQ(version, 1);
    RawExec(file, "PRAGMA user_version = 2; UPDATE layout SET mark = mark + 1");
    const std::string before = ReadBytes(file);
    auto r = PrefStore::Open(file);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("newer version"), std::string::npos) << r.error;
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(FilesWith(dir, ".unreadable-").empty());
}

namespace {

using MissingCase = testing_support::FileCase;

class PrefStoreMissingTest : public PrefStoreRecoveryTest,
                             public ::testing::WithParamInterface<MissingCase> {};

} // namespace

TEST_P(PrefStoreMissingTest, StoreMissingBesideItsBackupsIsRestoredFromTheNewest) {
    Played();
    GetParam().apply(file);
    LogCapture log;
    auto store = Open();
    ASSERT_TRUE(store);
    ExpectPlayed(*store);
    ASSERT_TRUE(store->restoration());
    EXPECT_TRUE(store->restoration()->wholeFile) << "told as a damaged file is";
    EXPECT_EQ(store->restoration()->backup, PrefStore::BackupPath(file, 1));
    EXPECT_TRUE(Mentions(log, Log::Level::Warning, "restored the backup taken at"));
    ExpectAStoreLikeAnyOther(std::move(store));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefStoreMissingTest,
    ::testing::Values(
        MissingCase{"Deleted", [](const fs::path& f) { fs::remove(f); }},
        MissingCase{"MovedAway",
                    [](const fs::path& f) { fs::rename(f, f.parent_path() / "elsewhere"); }},
        MissingCase{"LinkToNothing",
                    [](const fs::path& f) {
                        fs::remove(f);
                        fs::create_symlink(f.parent_path() / "gone" / "prefs.sqlite3", f);
                    }},
        // Its journal, with a frame the backups never saw, must not be replayed onto the copy.
        MissingCase{"DeletedLeavingItsJournal",
                    [](const fs::path& f) {
                        const fs::path wal = f.string() + "-wal", kept = f.string() + "-kept";
                        {
                            auto r = PrefStore::Open(f, NoBackups());
                            r.store->SetInt("Gold", 999);
                            ASSERT_TRUE(r.store->Commit());
                            fs::copy_file(wal, kept);
                        }
                        fs::remove(f);
                        fs::rename(kept, wal);
                    }},
        MissingCase{"DatabaseWithoutTheTable",
                    [](const fs::path& f) {
                        fs::remove(f);
                        RawExec(f, "CREATE TABLE t (x); DROP TABLE t;");
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Plays `frames` frames on the store, each saving the gold it ends with.
void PlayFrames(PrefStore& store, int frames, int gold) {
    for (int f = 0; f < frames; ++f) {
        store.SetInt("Gold", gold + f % 2);
        store.Submit();
    }
    store.SetInt("Gold", gold);
    ASSERT_TRUE(store.Commit());
}

} // namespace

TEST_F(PrefStoreRecoveryTest, BackupsOfALongerGameAreNotPushedOutByAYoungerOne) {
    for (int gold : {100, 200}) {
        auto store = Open();
        PlayFrames(*store, 50, gold);
    } // backup-1: gold 200 after 101 frames, backup-2: gold 100 after 50
    auto goldOf = [&](int generation) {
        const fs::path copy = dir / ("copy-" + std::to_string(generation));
        fs::copy_file(PrefStore::BackupPath(file, generation), copy,
                      fs::copy_options::overwrite_existing);
        auto r = PrefStore::Open(copy, NoBackups());
        return r ? r.store->GetInt("Gold") : -1;
    };
    ASSERT_EQ(goldOf(1), 200);
    ASSERT_EQ(goldOf(2), 100);

    // A new game put in the store's place (by hand: it is sound, so it is played as it is).
    const fs::path other = dir / "other" / "prefs.sqlite3";
    {
        auto r = PrefStore::Open(other, NoBackups());
        ASSERT_TRUE(r) << r.error;
        r.store->SetInt("Gold", 7);
    }
    fs::remove(file);
    fs::copy_file(other, file);
    LogCapture log;
    for (int run = 0; run < 3; ++run) {
        auto store = Open();
        EXPECT_EQ(store->GetInt("Gold"), run == 0 ? 7 : 8);
        PlayFrames(*store, 10, 8);
        ASSERT_TRUE(store->TakeBackup());
    }
    EXPECT_EQ(goldOf(1), 200) << "younger by play than both generations";
    EXPECT_EQ(goldOf(2), 100);
    EXPECT_TRUE(Mentions(log, Log::Level::Info, "played longer"));

    // Once it has played longer than the older generation it takes that one's place, and once
    // longer than both, the newest.
    {
        auto store = Open();
        PlayFrames(*store, 30, 9);
    }
    EXPECT_EQ(goldOf(1), 200);
    EXPECT_EQ(goldOf(2), 9);
    {
        auto store = Open();
        PlayFrames(*store, 60, 10);
    }
    EXPECT_EQ(goldOf(1), 10);
    EXPECT_EQ(goldOf(2), 200);
}

// A game stopped between the two renames of a rotation left its complete new copy beside one
// generation; the next start puts it in place, so both generations are there again.
TEST_F(PrefStoreRecoveryTest, ACopyLeftByAStoppedRotationTakesItsPlaceAtTheNextStart) {
    Played();
    {
        auto store = Open();
        store->SetInt("Gold", 30);
        ASSERT_TRUE(store->TakeBackup());
    } // backup-1: gold 30, backup-2: gold 45
    const fs::path fresh = dir / "prefs.sqlite3.backup-new";
    fs::rename(PrefStore::BackupPath(file, 1), fresh);
    const std::string copy = ReadBytes(fresh);

    WriteBytes(file, "x"); // and the store itself is lost too
    auto store = Open();
    EXPECT_EQ(store->GetInt("Gold"), 30) << "restored from the copy put in place";
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(ReadBytes(PrefStore::BackupPath(file, 1)), copy);
    ASSERT_TRUE(fs::exists(PrefStore::BackupPath(file, 2)));
    store.reset();
    fs::copy_file(PrefStore::BackupPath(file, 2), dir / "older.sqlite3");
    EXPECT_EQ(PrefStore::Open(dir / "older.sqlite3", NoBackups()).store->GetInt("Gold"), 45);
}

TEST_F(PrefStoreRecoveryTest, ACopyCutOffWhileItWasWrittenIsRemovedAndTheGenerationsKept) {
    Played();
    const std::string backup = ReadBytes(PrefStore::BackupPath(file, 1));
    const fs::path fresh = dir / "prefs.sqlite3.backup-new";
    WriteBytes(fresh, backup.substr(0, backup.size() / 2));
    auto store = Open();
    ExpectPlayed(*store);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(ReadBytes(PrefStore::BackupPath(file, 1)), backup);
    EXPECT_FALSE(fs::exists(PrefStore::BackupPath(file, 2)));
}

namespace {

// The wallet and the ledger that accounts for it, as the game keeps them: they must agree.
std::string_view Wallet(std::string_view key) {
    return key == "Gold" || key.substr(0, 7) == "ledger." ? "wallet" : "";
}

// What is done to a store whose wallet moved on after its backup.
struct WalletDamage {
    const char* name;
    void (*apply)(const fs::path& file);
    const char* told;
};

void PrintTo(const WalletDamage& c, std::ostream* os) {
    *os << c.name;
}

class PrefStoreWalletTest : public PrefStoreRecoveryTest,
                            public ::testing::WithParamInterface<WalletDamage> {
protected:
    std::unique_ptr<PrefStore> OpenWallet() {
        PrefStore::OpenOptions options;
        options.expectedKind = [](std::string_view key) -> std::optional<PrefKind> {
            if (Wallet(key).empty())
                return GameKinds(key);
            return PrefKind::Int;
        };
        options.keyFamily = Wallet;
        auto r = PrefStore::Open(file, options);
        EXPECT_TRUE(r) << r.error;
        return std::move(r.store);
    }

    void PlayedOnSinceTheBackup() {
        {
            auto store = OpenWallet();
            store->SetInt("Gold", 45);
            store->SetInt("ledger.opening", 50);
            store->SetInt("ledger.spent.tree", 5);
            store->SetInt("LOCKMONEY", 50);
        } // backed up as it closes
        // Played on since: the wallet and the ledger moved on together, a new account opened.
        auto r = PrefStore::Open(file, NoBackups());
        r.store->SetInt("Gold", 145);
        r.store->SetInt("ledger.earned.counter0", 100);
        r.store->SetInt("LOCKMONEY", 20);
    }
};

} // namespace

TEST_P(PrefStoreWalletTest, DamagedOrMissingKeyOfTheWalletIsRestoredWithAllOfIt) {
    PlayedOnSinceTheBackup();
    GetParam().apply(file);
    LogCapture log;
    auto store = OpenWallet();
    EXPECT_EQ(store->GetInt("Gold"), 45);
    EXPECT_EQ(store->GetInt("ledger.opening"), 50);
    EXPECT_EQ(store->GetInt("ledger.spent.tree"), 5);
    EXPECT_FALSE(store->HasKey("ledger.earned.counter0")) << "not in the backup: the ledger "
                                                             "must not count what the wallet lost";
    EXPECT_EQ(store->GetInt("LOCKMONEY"), 20) << "keys outside the family keep their progress";
    ASSERT_TRUE(store->restoration());
    EXPECT_FALSE(store->restoration()->wholeFile);
    EXPECT_EQ(store->restoration()->restoredKeys,
              (std::vector<std::string>{"Gold", "ledger.earned.counter0", "ledger.opening",
                                        "ledger.spent.tree"}));
    EXPECT_TRUE(Mentions(log, Log::Level::Warning, GetParam().told));
    store.reset();
    store = OpenWallet();
    EXPECT_FALSE(store->restoration()) << "the repair was saved";
    EXPECT_EQ(store->GetInt("Gold"), 45);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefStoreWalletTest,
    ::testing::Values(
        WalletDamage{"GoldOfTheWrongKind",
                     [](const fs::path& f) { SetWithoutKinds(f, "Gold", std::string("145")); },
                     "\"Gold\" holds text"},
        WalletDamage{"LedgerKeyOfTheWrongKind",
                     [](const fs::path& f) { SetWithoutKinds(f, "ledger.opening", 50.0f); },
                     "\"ledger.opening\" holds float"},
        WalletDamage{"GoldRowDeleted",
                     [](const fs::path& f) { RawExec(f, "DELETE FROM prefs WHERE key = 'Gold'"); },
                     "\"Gold\" has gone missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefStoreWalletTest, TwoDamagedKeysOfTheWalletGoBackAsOneAndLeaveNoDamageBehind) {
    PlayedOnSinceTheBackup();
    SetWithoutKinds(file, "Gold", std::string("145"));
    SetWithoutKinds(file, "ledger.earned.counter0", 100.0f); // an account the backup lacks
    auto store = OpenWallet();
    EXPECT_EQ(store->GetInt("Gold"), 45);
    EXPECT_FALSE(store->HasKey("ledger.earned.counter0"));
    store.reset();
    store = OpenWallet();
    EXPECT_FALSE(store->restoration()) << "no damaged row was left in the file";
}

// Only rows lost outside the game are brought back: a key the game (or the prefs tool) deleted
// stays deleted, and a lost row no backup holds is told about and the rest kept.
TEST_F(PrefStoreRecoveryTest, OnlyRowsLostOutsideTheGameAreBroughtBack) {
    Played();
    {
        auto store = Open();
        store->DeleteKey("LOCKMONEY");
    }
    {
        auto store = Open();
        EXPECT_FALSE(store->HasKey("LOCKMONEY"));
        EXPECT_FALSE(store->restoration());
    }
    {
        auto r = PrefStore::Open(file, NoBackups()); // so that no backup holds it
        r.store->SetInt("TREES", 3);
    }
    RawExec(file, "DELETE FROM prefs WHERE key = 'TREES'");
    LogCapture log;
    auto store = Open();
    EXPECT_FALSE(store->HasKey("TREES"));
    EXPECT_EQ(store->GetInt("Gold"), 45);
    EXPECT_TRUE(Mentions(log, Log::Level::Warning, "where it last held"));
    store.reset();
    LogCapture quiet;
    store = Open();
    EXPECT_FALSE(Mentions(quiet, Log::Level::Warning, "where it last held")) << "told once";
}

// A store deleted while the game runs is written again with everything; it is the same game,
// played as long as before, so its backups still roll on from it.
TEST_F(PrefStoreRecoveryTest, StoreWrittenAgainAfterItWentKeepsHowLongItWasPlayed) {
    {
        auto store = Open();
        PlayFrames(*store, 50, 100);
    }
    auto store = Open();
    fs::remove(file);
    PlayFrames(*store, 5, 200);
    ASSERT_TRUE(fs::exists(file));
    store.reset();
    fs::copy_file(PrefStore::BackupPath(file, 1), dir / "newest.sqlite3");
    EXPECT_EQ(PrefStore::Open(dir / "newest.sqlite3", NoBackups()).store->GetInt("Gold"), 200);
}
