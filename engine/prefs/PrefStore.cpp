#include "engine/prefs/PrefStore.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace engine {

namespace fs = std::filesystem;

const char* PrefKindName(PrefKind kind) {
    switch (kind) {
    case PrefKind::Int:
        return "int";
    case PrefKind::Float:
        return "float";
    case PrefKind::Text:
        return "text";
    }
    return "?";
}

PrefKind KindOf(const PrefValue& value) {
    return static_cast<PrefKind>(value.index());
}

namespace {

// A game writes a few pages a commit; once the journal holds this many the background
// connection copies it into the main file, so the journal stays around a megabyte.
constexpr int kCheckpointPages = 256;
// The journal only starts over once a copy has caught up with it between two commits, which
// frame-paced commits always allow. Commits back to back can outrun the background copy; past
// this size the commit copies the journal itself, a stall but a bounded journal.
constexpr int kJournalLimitPages = 2048;
// Another process holding the write lock (a second copy of the game) gets this long per
// commit before the commit is retried next frame.
constexpr int kBusyTimeoutMs = 100;

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)"
    " WITHOUT ROWID";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// SQLite turns a NaN real into NULL, so NaN is kept as this text.
constexpr const char* kNaNText = "nan";

bool SameValue(const PrefValue& a, const PrefValue& b) {
    if (a.index() != b.index())
        return false;
    if (const float* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof fb) == 0; // -0 and 0 are different values to keep
    }
    return a == b;
}

// A damaged or foreign file (moved aside) versus a place we may not write (left alone).
enum class Failure { None, Unreadable, Inaccessible };

struct Attempt {
    Failure failure = Failure::None;
    std::string reason;
    DbHandle db;
    std::map<std::string, PrefValue, std::less<>> values;
    std::vector<std::string> skipped; // rows that hold no value we could have written
};

bool IsUnreadableCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt Fail(Attempt a, int rc, const std::string& what) {
    a.failure = IsUnreadableCode(rc) ? Failure::Unreadable : Failure::Inaccessible;
    a.reason = what + ": " + (a.db ? sqlite3_errmsg(a.db.get()) : sqlite3_errstr(rc));
    return a;
}

Attempt Fail(Attempt a, Failure failure, std::string reason) {
    a.failure = failure;
    a.reason = std::move(reason);
    return a;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a statement and collects the first column of each row as text.
int QueryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtHandle stmt(raw);
    if (rc != SQLITE_OK)
        return rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(stmt.get(), 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
                : std::string();
}

// The value of one row, or none (with the reason) when it is not something this store writes.
std::optional<PrefValue> RowValue(sqlite3_stmt* stmt, std::string& why) {
    const std::string kind = ColumnText(stmt, 1);
    const int type = sqlite3_column_type(stmt, 2);
    if (kind == "int") {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
        if (type == SQLITE_INTEGER && v >= std::numeric_limits<std::int32_t>::min() &&
            v <= std::numeric_limits<std::int32_t>::max())
            return PrefValue(static_cast<std::int32_t>(v));
        why = "not a 32-bit integer";
    } else if (kind == "float") {
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
            const double v = sqlite3_column_double(stmt, 2);
            if (!std::isfinite(v) || std::fabs(v) <= std::numeric_limits<float>::max())
                return PrefValue(static_cast<float>(v));
        } else if (type == SQLITE_TEXT && ColumnText(stmt, 2) == kNaNText) {
            return PrefValue(std::numeric_limits<float>::quiet_NaN());
        }
        why = "not a 32-bit float";
    } else if (kind == "text") {
        if (type == SQLITE_TEXT)
            return PrefValue(ColumnText(stmt, 2));
        why = "not a text";
    } else {
        why = "unknown kind \"" + kind + "\"";
    }
    return std::nullopt;
}

// Whether the file holds our table as we make it, nothing at all, or something else.
Attempt CheckSchema(Attempt a) {
    sqlite3* db = a.db.get();
    std::vector<std::string> tables;
    if (int rc = QueryTexts(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", tables))
        return Fail(std::move(a), rc, "reading its tables");
    bool ours = false;
    for (auto& t : tables)
        ours = ours || t == "prefs";
    if (!ours && !tables.empty())
        return Fail(std::move(a), Failure::Unreadable, "a database without a prefs table");
    if (!ours)
        return a;

    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('prefs')", -1, &raw,
                                nullptr);
    StmtHandle stmt(raw);
    if (rc != SQLITE_OK)
        return Fail(std::move(a), rc, "reading its columns");
    std::string columns;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (!columns.empty())
            columns += ',';
        columns += ColumnText(stmt.get(), 0);
        if (sqlite3_column_int(stmt.get(), 1) != 0)
            columns += "*";
    }
    if (rc != SQLITE_DONE)
        return Fail(std::move(a), rc, "reading its columns");
    if (columns != "key*,kind,value")
        return Fail(std::move(a), Failure::Unreadable,
                    "a prefs table with columns (" + columns + ") instead of (key, kind, value)");
    return a;
}

Attempt LoadRows(Attempt a) {
    sqlite3_stmt* raw = nullptr;
    int rc =
        sqlite3_prepare_v2(a.db.get(), "SELECT key, kind, value FROM prefs", -1, &raw, nullptr);
    StmtHandle stmt(raw);
    if (rc != SQLITE_OK)
        return Fail(std::move(a), rc, "reading its keys");
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string key = ColumnText(stmt.get(), 0);
        std::string why;
        if (sqlite3_column_type(stmt.get(), 0) != SQLITE_TEXT)
            why = "the key is not a text";
        else if (auto value = RowValue(stmt.get(), why))
            a.values.emplace(std::move(key), std::move(*value));
        if (!why.empty())
            a.skipped.push_back("\"" + key + "\": " + why);
    }
    if (rc != SQLITE_DONE)
        return Fail(std::move(a), rc, "reading its keys");
    return a;
}

Attempt TryOpen(const fs::path& path) {
    Attempt a;
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    a.db.reset(raw);
    if (rc != SQLITE_OK)
        return Fail(std::move(a), Failure::Inaccessible,
                    std::string("cannot open it: ") +
                        (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    sqlite3* db = a.db.get();
    // SQLite quietly falls back to reading when the file can't be written.
    if (sqlite3_db_readonly(db, "main") == 1)
        return Fail(std::move(a), Failure::Inaccessible, "the file is read-only");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    std::vector<std::string> check;
    if (rc = QueryTexts(db, "PRAGMA quick_check", check); rc != SQLITE_OK)
        return Fail(std::move(a), rc, "checking it");
    if (check.size() != 1 || check[0] != "ok")
        return Fail(std::move(a), Failure::Unreadable,
                    "damaged: " + (check.empty() ? std::string("no check result") : check[0]));
    // Checked before anything is written, so a foreign file leaves exactly as it came.
    a = CheckSchema(std::move(a));
    if (a.failure != Failure::None)
        return a;

    std::vector<std::string> mode;
    if (rc = QueryTexts(db, "PRAGMA journal_mode = WAL", mode); rc != SQLITE_OK)
        return Fail(std::move(a), rc, "switching to the write-ahead journal");
    if (mode.empty() || mode[0] != "wal")
        return Fail(std::move(a), Failure::Inaccessible,
                    "its folder does not take the write-ahead journal beside it");
    // A commit only appends to the journal; the file itself is synced when the journal is
    // copied back, which happens off the main thread (see Checkpointer).
    if (rc = Exec(db, "PRAGMA synchronous = NORMAL"); rc != SQLITE_OK)
        return Fail(std::move(a), rc, "setting the sync mode");
    sqlite3_wal_autocheckpoint(db, 0);

    // Taking the write lock proves the file and its journal can be written before play starts.
    if (rc = Exec(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
        return Fail(std::move(a), rc, "taking the write lock");
    if (rc = Exec(db, kCreateTable); rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return Fail(std::move(a), rc, "creating the prefs table");
    }
    if (rc = Exec(db, "COMMIT"); rc != SQLITE_OK) {
        Exec(db, "ROLLBACK");
        return Fail(std::move(a), rc, "writing it");
    }
    return LoadRows(std::move(a));
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path WithSuffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

// Moves the file (with its journal files, which belong to it and must not be replayed onto a
// fresh store) to a free "<path>.unreadable-<UTC time>" name. Returns the new name, or none with
// the reason.
std::optional<fs::path> MoveAside(const fs::path& path, std::string& error) {
    const std::string base = path.string() + ".unreadable-" + UtcStamp();
    fs::path target = base;
    auto taken = [](const fs::path& t) {
        return Exists(t) || Exists(WithSuffix(t, "-wal")) || Exists(WithSuffix(t, "-shm")) ||
               Exists(WithSuffix(t, "-journal"));
    };
    for (int i = 1; taken(target); ++i)
        target = base + "-" + std::to_string(i);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = "cannot move it aside to " + target.string() + ": " + ec.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const fs::path from = WithSuffix(path, suffix);
        if (!Exists(from))
            continue;
        fs::rename(from, WithSuffix(target, suffix), ec);
        if (ec) {
            error = "moved it aside to " + target.string() + " but cannot move " + from.string() +
                    ": " + ec.message();
            return std::nullopt;
        }
    }
    return target;
}

std::string CannotOpen(const fs::path& path, const std::string& reason) {
    return "cannot open the preference file " + path.string() + ": " + reason;
}

} // namespace

// Prepared statements of the commit, made once.
struct PrefStore::Statements {
    StmtHandle begin, commit, rollback, upsert, erase, clear;

    bool Prepare(sqlite3* db) {
        auto make = [db](StmtHandle& h, const char* sql) {
            sqlite3_stmt* raw = nullptr;
            const int rc =
                sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
            h.reset(raw);
            return rc == SQLITE_OK;
        };
        return make(begin, "BEGIN IMMEDIATE") && make(commit, "COMMIT") &&
               make(rollback, "ROLLBACK") &&
               make(upsert,
                    "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)") &&
               make(erase, "DELETE FROM prefs WHERE key = ?1") && make(clear, "DELETE FROM prefs");
    }
};

// Copies the journal back into the main file on its own thread and connection. The copy syncs
// the file to the device, which can take milliseconds; done inline it would drop a frame.
class PrefStore::Checkpointer {
public:
    static std::unique_ptr<Checkpointer> Start(const fs::path& path) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        DbHandle db(raw);
        if (rc != SQLITE_OK)
            return nullptr;
        sqlite3_busy_timeout(raw, kBusyTimeoutMs);
        sqlite3_wal_autocheckpoint(raw, 0);
        // A connection only learns that the file has a journal once it has read the file.
        std::vector<std::string> mode;
        if (QueryTexts(raw, "PRAGMA journal_mode", mode) != SQLITE_OK || mode.empty() ||
            mode[0] != "wal")
            return nullptr;
        return std::make_unique<Checkpointer>(std::move(db));
    }

    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    void Request() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requested_ = true;
        }
        wake_.notify_one();
    }

    explicit Checkpointer(DbHandle db) : db_(std::move(db)), thread_([this] { Run(); }) {}

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || requested_; });
            if (stop_)
                return;
            requested_ = false;
            lock.unlock();
            // Passive: never waits for the game's writes; the journal restarts from its
            // beginning on the next commit once everything in it has been copied.
            sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
            lock.lock();
        }
    }

    DbHandle db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stop_ = false;
    std::thread thread_; // last: starts once the rest is built
};

PrefStore::PrefStore(Key) : alive_(std::make_shared<PrefStore*>(this)) {}

PrefStore::~PrefStore() {
    alive_.reset();
    if (!db_)
        return;
    if (!Commit())
        Log::Error("closing " + path_.string() + " with unsaved changes: " + commitError_);
    // The background connection goes first, so that closing the last one copies the journal
    // into the file and removes it.
    checkpointer_.reset();
    statements_.reset();
    sqlite3_close_v2(db_);
}

std::unique_ptr<PrefStore> PrefStore::InMemory() {
    return std::make_unique<PrefStore>(Key{});
}

PrefStore::OpenResult PrefStore::Open(const fs::path& path) {
    OpenResult result;
    if (path.empty()) {
        // SQLite would hand out a temporary database that vanishes on close.
        result.error = "cannot open the preference file: no path given";
        return result;
    }
    std::error_code ec;
    const fs::path folder = path.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) {
            result.error = CannotOpen(path, "cannot create its folder " + folder.string() + ": " +
                                                ec.message());
            return result;
        }
    }

    for (int round = 0; round < 2; ++round) {
        const fs::file_status status = fs::status(path, ec);
        Attempt a;
        if (fs::is_directory(status)) {
            // An empty folder holds nothing to lose; one with files in it is somebody's folder
            // passed by mistake, and renaming it would break whatever else uses it.
            if (!fs::is_empty(path, ec) || ec) {
                result.error = CannotOpen(path, "it is a folder with files in it; not touching it");
                return result;
            }
            a = Fail(std::move(a), Failure::Unreadable, "a folder, not a file");
        } else if (fs::exists(status) && !fs::is_regular_file(status)) {
            // Devices and pipes would swallow every save (or never give it back).
            result.error = CannotOpen(path, "it is not a regular file");
            return result;
        } else {
            a = TryOpen(path);
        }

        if (a.failure == Failure::Inaccessible) {
            result.error = CannotOpen(path, a.reason);
            return result;
        }
        if (a.failure == Failure::Unreadable && round > 0) {
            result.error =
                CannotOpen(path, "a fresh store there is unreadable too (" + a.reason + ")");
            return result;
        }
        if (a.failure == Failure::Unreadable) {
            a.db.reset();
            std::string moveError;
            const auto aside = MoveAside(path, moveError);
            if (!aside) {
                result.error = CannotOpen(path, "it is not a readable store (" + a.reason +
                                                    ") and " + moveError);
                return result;
            }
            Log::Warning("preference file " + path.string() + " is not a readable store (" +
                         a.reason + "); moved it to " + aside->string() +
                         " and starting with no saved progress");
            continue;
        }

        auto store = std::make_unique<PrefStore>(Key{});
        store->path_ = path;
        store->values_ = std::move(a.values);
        store->statements_ = std::make_unique<Statements>();
        if (!store->statements_->Prepare(a.db.get())) {
            result.error = CannotOpen(path, sqlite3_errmsg(a.db.get()));
            return result;
        }
        store->db_ = a.db.release();
        for (auto& s : a.skipped)
            Log::Warning("preference file " + path.string() + ": ignoring stored key " + s);
        store->checkpointer_ = Checkpointer::Start(path);
        if (store->checkpointer_)
            sqlite3_wal_hook(store->db_, &PrefStore::OnJournalGrew, store.get());
        else
            sqlite3_wal_autocheckpoint(store->db_, 1000); // copy inline rather than never
        result.store = std::move(store);
        return result;
    }
    return result; // not reached: the second round always returns
}

int PrefStore::OnJournalGrew(void* self, sqlite3* db, const char*, int pages) {
    if (pages >= kJournalLimitPages)
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else if (pages >= kCheckpointPages)
        static_cast<PrefStore*>(self)->checkpointer_->Request();
    return SQLITE_OK;
}

const PrefValue* PrefStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::int32_t PrefStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const PrefValue* v = Find(key);
    const std::int32_t* i = v ? std::get_if<std::int32_t>(v) : nullptr;
    return i ? *i : defaultValue;
}

float PrefStore::GetFloat(std::string_view key, float defaultValue) const {
    const PrefValue* v = Find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : defaultValue;
}

std::string PrefStore::GetString(std::string_view key, const std::string& defaultValue) const {
    const PrefValue* v = Find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : defaultValue;
}

bool PrefStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

std::optional<PrefKind> PrefStore::Kind(std::string_view key) const {
    const PrefValue* v = Find(key);
    return v ? std::optional<PrefKind>(KindOf(*v)) : std::nullopt;
}

std::vector<std::string> PrefStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (auto& [key, value] : values_)
        keys.push_back(key);
    return keys;
}

void PrefStore::SetInt(std::string_view key, std::int32_t value) {
    Set(key, PrefValue(value));
}

void PrefStore::SetFloat(std::string_view key, float value) {
    Set(key, PrefValue(value));
}

void PrefStore::SetString(std::string_view key, std::string value) {
    Set(key, PrefValue(std::move(value)));
}

void PrefStore::Set(std::string_view key, PrefValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        if (SameValue(it->second, value))
            return; // nothing changes, nothing to write
        it->second = std::move(value);
    }
    Touch(key);
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end())
        return;
    values_.erase(it);
    Touch(key);
}

void PrefStore::DeleteAll() {
    values_.clear();
    dirty_.clear();
    clearAll_ = true;
    if (durability_ == Durability::Immediate)
        Commit();
}

void PrefStore::Touch(std::string_view key) {
    if (dirty_.find(key) == dirty_.end())
        dirty_.emplace(key);
    if (durability_ == Durability::Immediate)
        Commit();
}

void PrefStore::SetDurability(Durability durability) {
    durability_ = durability;
    if (durability_ == Durability::Immediate)
        Commit();
}

void PrefStore::AttachTo(Engine& engine) {
    engine.AddStageHook(Engine::Stage::EndOfFrame, [alive = std::weak_ptr<PrefStore*>(alive_)] {
        if (auto self = alive.lock())
            (*self)->Commit();
    });
}

bool PrefStore::Commit() {
    if (!HasPendingChanges())
        return true;
    if (db_ && !WriteChanges())
        return false;
    dirty_.clear();
    clearAll_ = false;
    if (!commitError_.empty()) {
        Log::Info("preferences are being saved to " + path_.string() + " again");
        commitError_.clear();
    }
    return true;
}

bool PrefStore::WriteChanges() {
    Statements& s = *statements_;
    auto run = [](StmtHandle& h) {
        const int rc = sqlite3_step(h.get());
        sqlite3_reset(h.get());
        return rc == SQLITE_DONE;
    };
    auto write = [&] {
        if (!run(s.begin))
            return false;
        if (clearAll_ && !run(s.clear))
            return false;
        for (const std::string& key : dirty_) {
            const PrefValue* value = Find(key);
            sqlite3_stmt* stmt = value ? s.upsert.get() : s.erase.get();
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (value) {
                sqlite3_bind_text(stmt, 2, PrefKindName(KindOf(*value)), -1, SQLITE_STATIC);
                if (auto* i = std::get_if<std::int32_t>(value)) {
                    sqlite3_bind_int(stmt, 3, *i);
                } else if (auto* f = std::get_if<float>(value)) {
                    if (std::isnan(*f))
                        sqlite3_bind_text(stmt, 3, kNaNText, -1, SQLITE_STATIC);
                    else
                        sqlite3_bind_double(stmt, 3, *f);
                } else {
                    const std::string& text = std::get<std::string>(*value);
                    sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()),
                                      SQLITE_STATIC);
                }
            }
            const int rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (rc != SQLITE_DONE)
                return false;
        }
        return run(s.commit);
    };
    if (write())
        return true;

    const bool firstFailure = commitError_.empty();
    commitError_ = "could not save preferences to " + path_.string() + ": " + sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_))
        run(s.rollback);
    // Every frame retries; one line says it started failing, one that it works again.
    if (firstFailure)
        Log::Error(commitError_);
    return false;
}

bool PrefStore::Checkpoint() {
    if (!db_)
        return true;
    return sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) ==
           SQLITE_OK;
}

} // namespace engine
