// The store against a disk that misbehaves: one that fills up or turns read-only, a file deleted
// under the running game, and a machine that loses power. The disk is SQLite's own, seen through
// a thin layer that can fail its writes and that remembers, for every file, what it held the
// last time it was synced: a crash keeps exactly that and loses everything written since.
#include "engine/log/Log.h"
#include "engine/prefs/PrefStore.h"

#include "support/StoreFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// ---- The simulated disk ----

// What the next write or sync of a store file fails with; SQLITE_OK lets them through.
std::atomic<int> g_failWith{SQLITE_OK};

sqlite3_vfs* g_real = nullptr;

struct SimFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool kept;     // a store or journal file whose synced state is remembered
    bool unsynced; // written since its last sync
    char path[1024];
};

// The kept files that were closed with writes a crash would lose.
std::mutex g_closedUnsyncedMutex;
std::vector<std::string> g_closedUnsynced;

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<SimFile*>(f)->real;
}

std::string SyncedName(const char* path) {
    return std::string(path) + ".synced";
}

// What survives a crash: the file as it was at its last sync (written beside it, renamed into
// place, so a crash of the test's child mid-copy leaves the previous image).
void Remember(const char* path) {
    std::error_code ec;
    const fs::path next = std::string(path) + ".synced-next";
    fs::copy_file(path, next, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::rename(next, SyncedName(path), ec);
}

int SimClose(sqlite3_file* f) {
    auto* sim = reinterpret_cast<SimFile*>(f);
    if (sim->kept && sim->unsynced) {
        std::lock_guard lock(g_closedUnsyncedMutex);
        g_closedUnsynced.emplace_back(sim->path);
    }
    sqlite3_file* real = Real(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int SimRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return Real(f)->pMethods->xRead(Real(f), buf, n, off);
}
int SimWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    auto* sim = reinterpret_cast<SimFile*>(f);
    if (sim->kept && g_failWith != SQLITE_OK)
        return g_failWith;
    sim->unsynced = true;
    return Real(f)->pMethods->xWrite(Real(f), buf, n, off);
}
int SimTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int SimSync(sqlite3_file* f, int flags) {
    auto* sim = reinterpret_cast<SimFile*>(f);
    if (sim->kept && g_failWith != SQLITE_OK)
        return SQLITE_IOERR_FSYNC;
    const int rc = Real(f)->pMethods->xSync(Real(f), flags);
    if (rc == SQLITE_OK && sim->kept) {
        sim->unsynced = false;
        Remember(sim->path);
    }
    return rc;
}
int SimFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int SimLock(sqlite3_file* f, int lock) {
    return Real(f)->pMethods->xLock(Real(f), lock);
}
int SimUnlock(sqlite3_file* f, int lock) {
    return Real(f)->pMethods->xUnlock(Real(f), lock);
}
int SimCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int SimFileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SimSectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int SimDeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int SimShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
}
int SimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void SimShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int SimShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int SimFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), off, n, out);
}
int SimUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), off, p);
}

const sqlite3_io_methods kSimMethods = {3,
                                        SimClose,
                                        SimRead,
                                        SimWrite,
                                        SimTruncate,
                                        SimSync,
                                        SimFileSize,
                                        SimLock,
                                        SimUnlock,
                                        SimCheckReservedLock,
                                        SimFileControl,
                                        SimSectorSize,
                                        SimDeviceCharacteristics,
                                        SimShmMap,
                                        SimShmLock,
                                        SimShmBarrier,
                                        SimShmUnmap,
                                        SimFetch,
                                        SimUnfetch};

int SimOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* sim = reinterpret_cast<SimFile*>(f);
    sim->real = reinterpret_cast<sqlite3_file*>(sim + 1);
    sim->kept = name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) &&
                std::strlen(name) < sizeof sim->path;
    sim->unsynced = false;
    if (sim->kept) {
        std::strcpy(sim->path, name);
        // What was there before the game started counts as synced.
        std::error_code ec;
        if (fs::exists(name, ec) && !fs::exists(SyncedName(name), ec))
            Remember(name);
    }
    const int rc = g_real->xOpen(g_real, name, sim->real, flags, outFlags);
    f->pMethods = rc == SQLITE_OK ? &kSimMethods : nullptr;
    return rc;
}

int SimDelete(sqlite3_vfs*, const char* name, int syncDir) {
    std::error_code ec;
    fs::remove(SyncedName(name), ec);
    return g_real->xDelete(g_real, name, syncDir);
}

// Registered once, under the name the tests open stores with.
const char* SimulatedDisk() {
    static sqlite3_vfs vfs = [] {
        g_real = sqlite3_vfs_find(nullptr);
        sqlite3_vfs v = *g_real;
        v.szOsFile = static_cast<int>(sizeof(SimFile)) + g_real->szOsFile;
        v.zName = "simulated-disk";
        v.pNext = nullptr;
        v.xOpen = SimOpen;
        v.xDelete = SimDelete;
        return v;
    }();
    static const int registered = sqlite3_vfs_register(&vfs, 0);
    (void)registered;
    return vfs.zName;
}

// The machine lost power: every store file is as it was when last synced, or gone if it never
// was; the shared-memory index is rebuilt from the journal by the next open.
void CrashMachine(const fs::path& file) {
    for (const fs::path& f : {file, fs::path(file.string() + "-wal")}) {
        const fs::path synced = SyncedName(f.c_str());
        if (fs::exists(synced))
            fs::copy_file(synced, f, fs::copy_options::overwrite_existing);
        else
            fs::remove(f);
    }
    fs::remove(file.string() + "-shm");
}

// ---- The tests ----

// "k3" for 3: the keys a test frame writes.
std::string KeyNumber(int k) {
    std::string key = "k";
    key += std::to_string(k);
    return key;
}

struct PrefStoreDiskTest : ::testing::Test {
    testing_support::TempDir tmp;
    fs::path dir = tmp.path();
    fs::path file = dir / "prefs.sqlite3";

    ~PrefStoreDiskTest() override { g_failWith = SQLITE_OK; }

    std::unique_ptr<PrefStore> Open() {
        PrefStore::OpenOptions options;
        options.vfs = SimulatedDisk();
        auto r = PrefStore::Open(file, options);
        EXPECT_TRUE(r) << r.error;
        return std::move(r.store);
    }

    // What the file itself holds, read by a store of its own.
    int StoredGold() {
        PrefStore::OpenOptions options;
        options.backups = false;
        auto r = PrefStore::Open(file, options);
        return r ? r.store->GetInt("Gold", -1) : -2;
    }
};

template <class Condition> bool Eventually(Condition condition) {
    for (int tries = 0; tries < 400; ++tries) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

int Count(const LogCapture& log, Log::Level level) {
    int n = 0;
    for (const auto& line : log.Lines())
        n += line.level == level;
    return n;
}

} // namespace

TEST_F(PrefStoreDiskTest, FullOrReadOnlyDiskKeepsTheGameAndItsProgressUntilItCanBeWritten) {
    for (const int failure : {SQLITE_FULL, SQLITE_IOERR_WRITE, SQLITE_READONLY}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto store = Open();
        store->SetInt("Gold", 10);
        ASSERT_TRUE(store->Commit());

        LogCapture log;
        g_failWith = failure;
        for (int frame = 1; frame <= 30; ++frame) {
            store->SetInt("Gold", 10 + frame);
            store->Submit();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(store->Commit()) << failure << ": nothing is called saved that is not";
        EXPECT_EQ(store->GetInt("Gold"), 40) << "the game reads on from memory";
        EXPECT_TRUE(store->HasPendingChanges());
        EXPECT_NE(store->commitError().find(file.string()), std::string::npos)
            << store->commitError();
        EXPECT_EQ(Count(log, Log::Level::Error), 1) << failure << ": said once, not each retry";

        // Space again: the writer gets there on its own, with no new frame to push it.
        g_failWith = SQLITE_OK;
        EXPECT_TRUE(Eventually([&] {
            store->Submit(); // the frame that passes on the writer's news
            return !store->HasPendingChanges();
        })) << failure;
        EXPECT_TRUE(store->commitError().empty());
        EXPECT_EQ(StoredGold(), 40) << failure;
        EXPECT_EQ(Count(log, Log::Level::Info), 1) << failure << ": one line that it works again";
    }
}

TEST_F(PrefStoreDiskTest, StoreDeletedWhileThePlayGoesOnIsWrittenAgainWithEverything) {
    auto store = Open();
    store->SetInt("Gold", 45);
    store->SetInt("GARDENLV", 1);
    ASSERT_TRUE(store->Commit());

    LogCapture log;
    fs::remove_all(dir); // the file, its journal and the folder
    store->SetInt("LOCKMONEY", 50);
    ASSERT_TRUE(store->Commit());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(StoredGold(), 45);
    bool told = false;
    for (const auto& line : log.Lines())
        told = told || (line.level == Log::Level::Warning &&
                        line.text.find("was gone") != std::string::npos);
    EXPECT_TRUE(told);
    store.reset();
    auto again = Open();
    EXPECT_EQ(again->GetInt("GARDENLV"), 1);
    EXPECT_EQ(again->GetInt("LOCKMONEY"), 50);
}

TEST_F(PrefStoreDiskTest, StoreDeletedWhileNothingChangesIsWrittenAgainBeforeItIsCalledSaved) {
    auto store = Open();
    store->SetInt("Gold", 45);
    ASSERT_TRUE(store->Commit());
    fs::remove(file);
    fs::remove(file.string() + "-wal");
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(StoredGold(), 45);

    // Where it can't be made again, nothing is called saved.
    fs::remove_all(dir);
    testing_support::WriteBytes(dir, "a file where the store's folder was");
    EXPECT_FALSE(store->Commit());
    EXPECT_NE(store->commitError().find(file.string()), std::string::npos) << store->commitError();
    fs::remove(dir);
    fs::create_directories(dir);
}

TEST_F(PrefStoreDiskTest, StoreDeletedWhileNothingChangesIsWrittenAgainWhenTheGameCloses) {
    auto store = Open();
    store->SetInt("Gold", 45);
    ASSERT_TRUE(store->Commit());
    fs::remove(file);
    fs::remove(file.string() + "-wal");
    store.reset();
    EXPECT_EQ(StoredGold(), 45);
}

// A backup is built in a file of its own and renamed into place: it must be on the disk by then,
// and a copy that could not be written is not called a backup.
TEST_F(PrefStoreDiskTest, BackupIsSyncedBeforeItTakesItsPlaceAndAFailedOneIsNotCalledTaken) {
    auto store = Open();
    store->SetInt("Gold", 45);
    ASSERT_TRUE(store->Commit());
    {
        std::lock_guard lock(g_closedUnsyncedMutex);
        g_closedUnsynced.clear();
    }
    ASSERT_TRUE(store->TakeBackup());
    {
        std::lock_guard lock(g_closedUnsyncedMutex);
        for (const std::string& path : g_closedUnsynced)
            EXPECT_EQ(path.find(".backup"), std::string::npos) << path << " closed unsynced";
    }
    const fs::path newest = PrefStore::BackupPath(file, 1);
    ASSERT_TRUE(fs::exists(newest));
    PrefStore::OpenOptions look;
    look.backups = false;
    {
        auto copy = PrefStore::Open(newest, look);
        ASSERT_TRUE(copy) << copy.error;
        EXPECT_EQ(copy.store->GetInt("Gold"), 45);
    }
    EXPECT_FALSE(fs::exists(newest.string() + "-wal")) << "a backup reads without a journal";

    store->SetInt("Gold", 46);
    ASSERT_TRUE(store->Commit());
    g_failWith = SQLITE_FULL;
    EXPECT_FALSE(store->TakeBackup());
    g_failWith = SQLITE_OK;
    auto copy = PrefStore::Open(newest, look);
    ASSERT_TRUE(copy) << copy.error;
    EXPECT_EQ(copy.store->GetInt("Gold"), 45) << "the newest good backup stays in place";
}

// A child plays frame after frame through the simulated disk, each frame writing ten keys to
// its number, and reports every frame the store has committed. The machine then dies at some
// moment: after the restart the store holds one whole frame, and never one older than the last
// the store had acknowledged.
TEST_F(PrefStoreDiskTest, AcknowledgedFramesSurviveAMachineCrash) {
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 6; ++round) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            PrefStore::OpenOptions options;
            options.vfs = SimulatedDisk();
            auto r = PrefStore::Open(file, options);
            if (!r)
                _exit(3);
            for (std::int32_t frame = 1;; ++frame) {
                for (int k = 0; k < 10; ++k)
                    r.store->SetInt(KeyNumber(k), frame);
                r.store->SetInt("frame", frame);
                if (r.store->Commit() && write(acks[1], &frame, sizeof frame) != sizeof frame)
                    _exit(4);
            }
        }
        close(acks[1]);
        std::int32_t acknowledged = 0;
        ASSERT_EQ(read(acks[0], &acknowledged, sizeof acknowledged),
                  static_cast<ssize_t>(sizeof acknowledged));
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        for (std::int32_t f = 0; read(acks[0], &f, sizeof f) == sizeof f;)
            acknowledged = f;
        close(acks[0]);

        CrashMachine(file);
        PrefStore::OpenOptions options;
        options.backups = false;
        auto r = PrefStore::Open(file, options);
        ASSERT_TRUE(r) << r.error;
        EXPECT_FALSE(r.store->restoration()) << "a crash is not damage";
        const int frame = r.store->GetInt("frame");
        EXPECT_GE(frame, acknowledged) << "round " << round;
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(r.store->GetInt(KeyNumber(k)), frame) << "key k" << k;
    }
}
