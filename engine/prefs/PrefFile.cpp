#include "engine/prefs/PrefFile.h"

#include "engine/prefs/PrefBatch.h"
#include "engine/prefs/PrefJournal.h"
#include "engine/prefs/RowChecksum.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

// LoadRows can fail while its statement is still open. This call then keeps the connection until
// that statement is finalized, where plain sqlite3_close would refuse and leave it open.
void DbCloser::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

namespace {

// Another process holding the write lock (a second copy of the game) gets this long per
// commit before the writer tries again.
constexpr int kBusyTimeoutMs = 100;
// The version of the store's layout, kept in the file's user_version: 1 has row checksums.
constexpr int kLayoutVersion = 1;
// The layout version is kept a second time, in a table of its own, as this mark plus the version:
// a store that really comes from a newer game carries both, while one damaged byte of either
// makes them disagree (a store written before the mark has none). The file's application_id is
// the journal's (PrefJournal).
constexpr std::int64_t kLayoutMark = 0x42744200;

const char* const kCreateTable = "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL,"
                                 " kind TEXT NOT NULL, value, checksum INTEGER NOT NULL)"
                                 " WITHOUT ROWID";
const char* const kCreateLayout = "CREATE TABLE IF NOT EXISTS layout (mark INTEGER NOT NULL)";
const char* const kCreateKeySet = "CREATE TABLE IF NOT EXISTS keyset (frames INTEGER NOT NULL,"
                                  " keys INTEGER NOT NULL, digest INTEGER NOT NULL,"
                                  " checksum INTEGER NOT NULL)";
const char* const kUpsert =
    "INSERT OR REPLACE INTO prefs (key, kind, value, checksum) VALUES (?1, ?2, ?3, ?4)";

// SQLite turns a NaN real into NULL, so NaN is kept as this text.
constexpr const char* kNaNText = "nan";
// The length is given because the closing zero byte belongs to the magic; measured as a C string
// it would be 15 long.
constexpr std::string_view kHeaderMagic{"SQLite format 3\0", 16};

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// On failure the handle is empty and rc holds SQLite's code; callers go by rc.
StmtHandle Prepare(sqlite3* db, const char* sql, int& rc, unsigned flags = 0) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    return StmtHandle(raw);
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a statement and collects the first column of each row as text.
int QueryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    int rc = SQLITE_OK;
    StmtHandle stmt = Prepare(db, sql, rc);
    if (rc != SQLITE_OK)
        return rc;
    // A NULL column becomes an empty string, so there is one entry per row. The end of the rows is
    // reported as SQLITE_OK, which is zero, so callers can test the result as a plain condition.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(stmt.get(), 0);
        rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The view points into SQLite's own memory and dies with the next step, reset or finalize of the
// statement; copy what must outlive the row. The data is fetched before the size because fetching
// a text may convert it and change its length. A zero-length blob comes as a null pointer and
// gives an empty view.
std::string_view ColumnBytes(sqlite3_stmt* stmt, int column) {
    const int type = sqlite3_column_type(stmt, column);
    const void* data = type == SQLITE_BLOB
                           ? sqlite3_column_blob(stmt, column)
                           : static_cast<const void*>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size))
                : std::string_view();
}

// The type is asked for first, as reading a column in another form may convert it. A NULL sets
// nothing but the type, and bytes is borrowed from the statement as in ColumnBytes.
StoredCell CellOf(sqlite3_stmt* stmt, int column) {
    StoredCell cell;
    cell.type = sqlite3_column_type(stmt, column);
    if (cell.type == SQLITE_INTEGER)
        cell.integer = sqlite3_column_int64(stmt, column);
    else if (cell.type == SQLITE_FLOAT)
        cell.real = sqlite3_column_double(stmt, column);
    else if (cell.type == SQLITE_TEXT || cell.type == SQLITE_BLOB)
        cell.bytes = ColumnBytes(stmt, column);
    return cell;
}

// Borrows the text, which must outlive the cell.
StoredCell TextCell(std::string_view text) {
    StoredCell cell;
    cell.type = SQLITE_TEXT;
    cell.bytes = text;
    return cell;
}

// The value of a row as its own kind, or none (with the reason) when it holds no such value.
std::optional<PrefValue> RowValue(std::string_view kind, const StoredCell& v, std::string& why) {
    // These kind names have to match what PrefKindName gives, since BindRow writes that. A number
    // past the range is refused, not wrapped: 2147483648 is one too many for an int.
    if (kind == "int") {
        if (v.type == SQLITE_INTEGER && v.integer >= std::numeric_limits<std::int32_t>::min() &&
            v.integer <= std::numeric_limits<std::int32_t>::max())
            return PrefValue(static_cast<std::int32_t>(v.integer));
        why = "not a 32-bit integer";
    } else if (kind == "float") {
        if (v.type == SQLITE_FLOAT || v.type == SQLITE_INTEGER) {
            // A finite number too large for a float, such as 1e39, is refused because casting it
            // is undefined; infinities pass as they are.
            const double d = v.type == SQLITE_FLOAT ? v.real : static_cast<double>(v.integer);
            if (!std::isfinite(d) || std::fabs(d) <= std::numeric_limits<float>::max())
                return PrefValue(static_cast<float>(d));
        } else if (v.type == SQLITE_TEXT && v.bytes == kNaNText) {
            return PrefValue(std::numeric_limits<float>::quiet_NaN());
        }
        why = "not a 32-bit float";
    } else if (kind == "text") {
        if (v.type == SQLITE_TEXT)
            return PrefValue(std::string(v.bytes));
        why = "not a text";
    } else {
        why = "of an unknown kind \"" + std::string(kind) + "\"";
    }
    // Added to whichever reason was set above, so a blob is named as such under any kind.
    if (v.type == SQLITE_BLOB)
        why += " (a blob of " + std::to_string(v.bytes.size()) + " bytes)";
    return std::nullopt;
}

std::string Shown(const PrefValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) {
        char buf[32];
        // Nine significant digits are enough to tell any two floats apart: 0.1f shows as
        // 0.100000001.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*f));
        return buf;
    }
    return "\"" + std::get<std::string>(value) + "\"";
}

// An extended code carries its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
// 0xff is 11, SQLITE_CORRUPT.
bool IsUnreadableCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Sorts an SQLite error into damage (Unreadable) or a store that may be sound but cannot be used
// now (Inaccessible). The message belongs to the connection, so it is copied before the connection
// closes. Rows already loaded stay in the result, so callers must look at failure before values.
PrefFileRead Fail(PrefFileRead r, int rc, const std::string& what) {
    r.failure = IsUnreadableCode(rc) ? PrefFileFailure::Unreadable : PrefFileFailure::Inaccessible;
    r.reason = what + ": " + (r.db ? sqlite3_errmsg(r.db.get()) : sqlite3_errstr(rc));
    r.db.reset();
    return r;
}

// For failures found by the checks here, where SQLite has no error to quote.
PrefFileRead Fail(PrefFileRead r, PrefFileFailure failure, std::string reason) {
    r.failure = failure;
    r.reason = std::move(reason);
    r.db.reset();
    return r;
}

// SQLite takes a file shorter than one page as an empty database and writes over it, and
// reads a cut-off last page as zeros; neither is a store to keep writing to.
std::string CheckHeader(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || size == 0)
        return {}; // missing or new: SQLite makes the store
    std::ifstream in(path, std::ios::binary);
    std::array<char, 100> header{};
    in.read(header.data(), header.size());
    if (static_cast<size_t>(in.gcount()) < header.size() ||
        std::string_view(header.data(), kHeaderMagic.size()) != kHeaderMagic)
        return "not an SQLite store (" + std::to_string(size) + (size == 1 ? " byte)" : " bytes)");
    const unsigned raw =
        (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
    const std::uintmax_t pageSize = raw == 1 ? 65536 : raw;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return "damaged: its header gives a page size of " + std::to_string(raw);
    if (size % pageSize != 0)
        return "damaged: " + std::to_string(size) + " bytes is not a whole number of its " +
               std::to_string(pageSize) + "-byte pages";
    // SQLite opens a file whose write version it does not know read-only, so every later save
    // would fail, and one whose schema format it does not know not at all.
    const auto byte = [&](int i) { return static_cast<unsigned char>(header[i]); };
    if (byte(18) > 2)
        return "damaged: its header gives a write version of " + std::to_string(byte(18));
    const unsigned schema = (byte(44) << 24) | (byte(45) << 16) | (byte(46) << 8) | byte(47);
    if (schema > 4)
        return "damaged: its header gives a schema format of " + std::to_string(schema);
    return {};
}

// Keeps the layout's version a second time, beside the one SQLite keeps (see kLayoutMark).
int MarkLayout(sqlite3* db, int version) {
    if (int rc = Exec(db, kCreateLayout))
        return rc;
    if (int rc = Exec(db, "DELETE FROM layout"))
        return rc;
    const std::string sql =
        "INSERT INTO layout (mark) VALUES (" + std::to_string(kLayoutMark + version) + ")";
    return Exec(db, sql.c_str());
}

// Reads one integer a pragma answers.
int PragmaInt(sqlite3* db, const char* sql, std::int64_t& out) {
    std::vector<std::string> rows;
    if (int rc = QueryTexts(db, sql, rows))
        return rc;
    if (rows.empty())
        return SQLITE_ERROR;
    out = std::atoll(rows[0].c_str());
    return SQLITE_OK;
}

// BindRow and the deletes bind pointers to the caller's memory without copying, so the bindings
// are cleared before that memory can go. The reset makes the statement ready for its next use and
// ends its hold on the database.
bool Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

// The key set's own checksum, as each row has one.
std::uint32_t KeySetChecksum(const KeySet& k) {
    StoredCell frames, keys, digest;
    frames.type = keys.type = digest.type = SQLITE_INTEGER;
    frames.integer = k.frames;
    keys.integer = k.keys;
    digest.integer = static_cast<std::int64_t>(k.digest);
    return RowChecksum(frames, keys, digest);
}

// The statements that keep the key set, inside the transaction of the writes it follows.
struct KeySetStatements {
    StmtHandle scan, read, clear, put;

    bool Prepare(sqlite3* db, unsigned flags) {
        auto make = [&](StmtHandle& h, const char* sql) {
            int rc = SQLITE_OK;
            h = engine::Prepare(db, sql, rc, flags);
            return rc == SQLITE_OK;
        };
        return make(scan, "SELECT key FROM prefs") && make(read, "SELECT frames FROM keyset") &&
               make(clear, "DELETE FROM keyset") &&
               make(put,
                    "INSERT INTO keyset (frames, keys, digest, checksum) VALUES (?1, ?2, ?3, ?4)");
    }

    // The frames the store has saved, as it last recorded them.
    std::int64_t Frames() {
        std::int64_t frames = 0;
        if (sqlite3_step(read.get()) == SQLITE_ROW)
            frames = sqlite3_column_int64(read.get(), 0);
        sqlite3_reset(read.get());
        return frames;
    }

    // Counts the rows as they now stand and adds `frames` to the frames the store has saved (at
    // least `atLeast` in all: a file made again carries on the count of the one it replaces).
    bool Write(std::int64_t frames, std::int64_t atLeast = 0) {
        KeySet k;
        k.frames = std::max(Frames() + frames, atLeast);
        int rc;
        while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
            ++k.keys;
            k.digest ^= KeyDigest(ColumnBytes(scan.get(), 0));
        }
        sqlite3_reset(scan.get());
        if (rc != SQLITE_DONE || !Step(clear.get()))
            return false;
        sqlite3_bind_int64(put.get(), 1, k.frames);
        sqlite3_bind_int64(put.get(), 2, k.keys);
        sqlite3_bind_int64(put.get(), 3, static_cast<std::int64_t>(k.digest));
        sqlite3_bind_int64(put.get(), 4, KeySetChecksum(k));
        return Step(put.get());
    }
};

// Makes the key set in a store that has none yet (a new store, or one from before it was kept).
int EnsureKeySet(sqlite3* db) {
    if (int rc = Exec(db, kCreateKeySet))
        return rc;
    std::int64_t rows = 0;
    if (int rc = PragmaInt(db, "SELECT count(*) FROM keyset", rows))
        return rc;
    if (rows == 1)
        return SQLITE_OK;
    KeySetStatements k;
    return k.Prepare(db, 0) && k.Write(0) ? SQLITE_OK : SQLITE_ERROR;
}

// The key set the file last wrote, when it keeps one; a key set that fails its checksum is
// damage of the file.
PrefFileRead ReadKeySet(PrefFileRead r) {
    std::int64_t tables = 0;
    if (int rc = PragmaInt(r.db.get(),
                           "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = "
                           "'keyset'",
                           tables))
        return Fail(std::move(r), rc, "reading its key count");
    if (tables == 0)
        return r;
    int rc = SQLITE_OK;
    StmtHandle stmt = Prepare(r.db.get(), "SELECT frames, keys, digest, checksum FROM keyset", rc);
    if (rc != SQLITE_OK)
        return Fail(std::move(r), rc, "reading its key count");
    if ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        KeySet k;
        k.frames = sqlite3_column_int64(stmt.get(), 0);
        k.keys = sqlite3_column_int64(stmt.get(), 1);
        k.digest = static_cast<std::uint64_t>(sqlite3_column_int64(stmt.get(), 2));
        if (sqlite3_column_int64(stmt.get(), 3) != KeySetChecksum(k))
            return Fail(std::move(r), PrefFileFailure::Unreadable,
                        "damaged: its count of keys does not match its checksum");
        r.written = k;
        r.found.frames = k.frames;
    }
    return r;
}

// Whether the file holds our table in a layout this game reads, nothing at all, or something
// else.
PrefFileRead CheckLayout(PrefFileRead r, bool requireTable) {
    sqlite3* db = r.db.get();
    std::vector<std::string> tables;
    if (int rc = QueryTexts(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", tables))
        return Fail(std::move(r), rc, "reading its tables");
    bool ours = false, markTable = false;
    for (auto& t : tables) {
        ours = ours || t == "prefs";
        markTable = markTable || t == "layout";
    }
    if (!ours && !tables.empty())
        return Fail(std::move(r), PrefFileFailure::Unreadable, "a database without a prefs table");
    std::int64_t version = 0, mark = 0;
    if (int rc = PragmaInt(db, "PRAGMA user_version", version))
        return Fail(std::move(r), rc, "reading its version");
    // An empty mark table counts as no mark: the mark is written in the transaction that made it.
    if (markTable)
        if (int rc = PragmaInt(db, "SELECT mark FROM layout", mark); rc && rc != SQLITE_ERROR)
            return Fail(std::move(r), rc, "reading its version");
    if (!ours) {
        if (requireTable)
            return Fail(std::move(r), PrefFileFailure::Unreadable,
                        "a database without a prefs table, where its backups show a store was");
        r.fresh = true;
        r.version = kLayoutVersion;
        return r;
    }
    const bool marked = mark == kLayoutMark + version;
    if (version > kLayoutVersion && marked)
        return Fail(std::move(r), PrefFileFailure::Inaccessible,
                    "it was written by a newer version of the game (layout " +
                        std::to_string(version) + "); not touching it");
    if (version < 0 || version > kLayoutVersion || (mark != 0 && !marked))
        return Fail(std::move(r), PrefFileFailure::Unreadable,
                    "damaged: its header gives layout " + std::to_string(version) +
                        " with the mark " + std::to_string(mark) +
                        ", which no version of the game writes");
    r.version = static_cast<int>(version);
    r.marked = marked;

    int rc = SQLITE_OK;
    StmtHandle stmt = Prepare(db, "SELECT name, pk FROM pragma_table_info('prefs')", rc);
    if (rc != SQLITE_OK)
        return Fail(std::move(r), rc, "reading its columns");
    std::string columns;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (!columns.empty())
            columns += ',';
        columns += reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        if (sqlite3_column_int(stmt.get(), 1) != 0)
            columns += "*";
    }
    if (rc != SQLITE_DONE)
        return Fail(std::move(r), rc, "reading its columns");
    const char* expected = r.version == 0 ? "key*,kind,value" : "key*,kind,value,checksum";
    if (columns != expected)
        return Fail(std::move(r), PrefFileFailure::Unreadable,
                    "a prefs table with columns (" + columns + ") instead of (" + expected + ")");
    return r;
}

PrefFileRead LoadRows(PrefFileRead r, const ExpectedKindFn& expectedKind) {
    int rc = SQLITE_OK;
    StmtHandle stmt = Prepare(r.db.get(),
                              r.version == 0 ? "SELECT key, kind, value FROM prefs"
                                             : "SELECT key, kind, value, checksum FROM prefs",
                              rc);
    if (rc != SQLITE_OK)
        return Fail(std::move(r), rc, "reading its keys");
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const StoredCell key = CellOf(stmt.get(), 0), kind = CellOf(stmt.get(), 1),
                         value = CellOf(stmt.get(), 2);
        std::string name(key.bytes);
        ++r.found.keys;
        r.found.digest ^= KeyDigest(key.bytes);
        if (r.version > 0) {
            const StoredCell sum = CellOf(stmt.get(), 3);
            if (sum.type != SQLITE_INTEGER || sum.integer != RowChecksum(key, kind, value))
                return Fail(std::move(r), PrefFileFailure::Unreadable,
                            "damaged: the row of \"" + name + "\" does not match its checksum");
        }
        DamagedKey damage{name, {}, std::nullopt};
        if (key.type != SQLITE_TEXT) {
            damage.why = "its key is not a text";
        } else if (kind.type != SQLITE_TEXT) {
            damage.why = "its kind is not a text";
        } else if (auto v = RowValue(kind.bytes, value, damage.why)) {
            const auto expected = expectedKind ? expectedKind(name) : std::nullopt;
            if (!expected || *expected == KindOf(*v)) {
                r.values.emplace(std::move(name), std::move(*v));
                continue;
            }
            damage.why = std::string("holds ") + PrefKindName(KindOf(*v)) + " " + Shown(*v) +
                         " where the game keeps " + (*expected == PrefKind::Int ? "an " : "a ") +
                         PrefKindName(*expected);
            damage.stored = std::move(*v);
        } else {
            damage.why = "holds a value " + damage.why;
        }
        r.damaged.push_back(std::move(damage));
    }
    if (rc != SQLITE_DONE)
        return Fail(std::move(r), rc, "reading its keys");
    return ReadKeySet(std::move(r));
}

// Gives a form like 20261224T115903Z, which has no colons or spaces and sorts by time as a file
// name.
std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Looks at the name itself without following a link, so a symlink to nothing still counts as
// taken.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

fs::path WithSuffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

} // namespace

std::uint64_t KeyDigest(std::string_view key) {
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Every bit spread over the whole word, so that the keys of a family ("ISLOCK1", "ISLOCK2")
    // never cancel each other out in the XOR of a set.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// Binds one row to kUpsert and returns its checksum. Key and value must stay alive and unchanged
// until the statement has been stepped and its bindings cleared, as Step does. The checksum is
// taken over the cells as they are stored, so LoadRows gets the same sum from what it reads back.
std::uint32_t BindRow(sqlite3_stmt* stmt, std::string_view key, const PrefValue& value) {
    const char* kind = PrefKindName(KindOf(value));
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, kind, -1, SQLITE_STATIC);
    StoredCell cell;
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        cell.type = SQLITE_INTEGER;
        cell.integer = *i;
        sqlite3_bind_int64(stmt, 3, cell.integer);
    } else if (const auto* f = std::get_if<float>(&value)) {
        if (std::isnan(*f)) {
            // The checksum covers the text that replaces the NaN, not the float.
            cell = TextCell(kNaNText);
            sqlite3_bind_text(stmt, 3, kNaNText, -1, SQLITE_STATIC);
        } else {
            cell.type = SQLITE_FLOAT;
            // Each float has an exact double, so the cast back in RowValue returns the same
            // number.
            cell.real = *f;
            sqlite3_bind_double(stmt, 3, cell.real);
        }
    } else {
        const std::string& text = std::get<std::string>(value);
        cell = TextCell(text);
        sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    const std::uint32_t sum = RowChecksum(TextCell(key), TextCell(kind), cell);
    // Bound as 64 bits so that a sum with its top bit set stays positive and compares equal when
    // read.
    sqlite3_bind_int64(stmt, 4, sum);
    return sum;
}

PrefFileRead ReadPrefFile(const fs::path& path, const PrefFileOptions& options) {
    PrefFileRead r;
    if (std::string bad = CheckHeader(path); !bad.empty())
        return Fail(std::move(r), PrefFileFailure::Unreadable, std::move(bad));
    // Before SQLite sees the journal: it would replay any journal onto any file.
    r.journalWarning = SettleJournal(path);

    sqlite3* raw = nullptr;
    const int flags =
        (options.writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags,
                             options.vfs.empty() ? nullptr : options.vfs.c_str());
    r.db.reset(raw);
    if (rc != SQLITE_OK)
        return Fail(std::move(r), PrefFileFailure::Inaccessible,
                    std::string("cannot open it: ") +
                        (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    sqlite3* db = r.db.get();
    // SQLite quietly falls back to reading when the file can't be written.
    if (options.writable && sqlite3_db_readonly(db, "main") == 1)
        return Fail(std::move(r), PrefFileFailure::Inaccessible, "the file is read-only");
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    // The full check, not the quick one: it also compares every index with its table, which
    // is what finds a store damaged by a single byte.
    std::vector<std::string> check;
    if (rc = QueryTexts(db, "PRAGMA integrity_check", check); rc != SQLITE_OK)
        return Fail(std::move(r), rc, "checking it");
    if (check.size() != 1 || check[0] != "ok")
        return Fail(std::move(r), PrefFileFailure::Unreadable,
                    "damaged: " + (check.empty() ? std::string("no check result") : check[0]));
    // Checked before anything is written, so a foreign or damaged file leaves exactly as it came.
    r = CheckLayout(std::move(r), options.requireTable);
    if (!r.fresh && r.failure == PrefFileFailure::None)
        r = LoadRows(std::move(r), options.expectedKind);
    if (r.failure != PrefFileFailure::None)
        return r;

    if (options.writable) {
        std::vector<std::string> mode;
        if (rc = QueryTexts(db, "PRAGMA journal_mode = WAL", mode); rc != SQLITE_OK)
            return Fail(std::move(r), rc, "switching to the write-ahead journal");
        if (mode.empty() || mode[0] != "wal")
            return Fail(std::move(r), PrefFileFailure::Inaccessible,
                        "its folder does not take the write-ahead journal beside it");
        // Each commit syncs the journal, so a frame the writer has committed survives a power
        // cut or a crash of the machine, not only of the game; the writer thread waits for
        // that, never the frame.
        if (rc = Exec(db, "PRAGMA synchronous = FULL"); rc != SQLITE_OK)
            return Fail(std::move(r), rc, "setting the sync mode");
        // The writer copies the journal into the file itself (PrefWriter): a copy SQLite
        // starts on its own would change the file under a journal that goes on.
        sqlite3_wal_autocheckpoint(db, 0);
        // What the journal held is in the file from here, and the journal starts again with
        // this open's mark.
        Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");

        // Taking the write lock proves the file and its journal can be written before play.
        if (rc = Exec(db, "BEGIN IMMEDIATE"); rc != SQLITE_OK)
            return Fail(std::move(r), rc, "taking the write lock");
        if (std::string why; !MarkJournal(db, why)) {
            Exec(db, "ROLLBACK");
            return Fail(std::move(r), PrefFileFailure::Inaccessible, "writing it: " + why);
        }
        if (r.fresh) {
            const std::string version = "PRAGMA user_version = " + std::to_string(kLayoutVersion);
            if (rc = Exec(db, kCreateTable); rc == SQLITE_OK)
                rc = Exec(db, version.c_str());
            if (rc != SQLITE_OK) {
                Exec(db, "ROLLBACK");
                return Fail(std::move(r), rc, "creating the prefs table");
            }
        }
        if (!r.marked)
            rc = MarkLayout(db, r.version);
        if (rc == SQLITE_OK)
            rc = EnsureKeySet(db);
        if (rc != SQLITE_OK) {
            Exec(db, "ROLLBACK");
            return Fail(std::move(r), rc, "recording its layout");
        }
        if (rc = Exec(db, "COMMIT"); rc != SQLITE_OK) {
            Exec(db, "ROLLBACK");
            return Fail(std::move(r), rc, "writing it");
        }
    }
    return r;
}

bool MigrateToChecksums(sqlite3* db, const PrefFileRead& read, std::string& error) {
    auto fail = [&](const char* what) {
        error = std::string(what) + ": " + sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db))
            Exec(db, "ROLLBACK");
        return false;
    };
    if (Exec(db, "BEGIN IMMEDIATE") != SQLITE_OK)
        return fail("taking the write lock");
    if (Exec(db, "ALTER TABLE prefs ADD COLUMN checksum INTEGER NOT NULL DEFAULT 0") != SQLITE_OK)
        return fail("adding the checksum column");
    int rc = SQLITE_OK;
    StmtHandle upsert = Prepare(db, kUpsert, rc);
    StmtHandle erase =
        rc == SQLITE_OK ? Prepare(db, "DELETE FROM prefs WHERE key = ?1", rc) : StmtHandle();
    if (rc != SQLITE_OK)
        return fail("preparing the rewrite");
    for (const auto& [key, value] : read.values) {
        BindRow(upsert.get(), key, value);
        if (!Step(upsert.get()))
            return fail("rewriting a row");
    }
    for (const DamagedKey& d : read.damaged) {
        if (d.stored) {
            BindRow(upsert.get(), d.key, *d.stored);
            if (!Step(upsert.get()))
                return fail("rewriting a row");
        } else {
            sqlite3_bind_text(erase.get(), 1, d.key.data(), static_cast<int>(d.key.size()),
                              SQLITE_STATIC);
            if (!Step(erase.get()))
                return fail("dropping a row");
        }
    }
    const std::string version = "PRAGMA user_version = " + std::to_string(kLayoutVersion);
    if (Exec(db, version.c_str()) != SQLITE_OK || MarkLayout(db, kLayoutVersion) != SQLITE_OK)
        return fail("setting the version");
    KeySetStatements keySet;
    if (!keySet.Prepare(db, 0) || !keySet.Write(0))
        return fail("counting the keys");
    if (Exec(db, "COMMIT") != SQLITE_OK)
        return fail("committing the rewrite");
    return true;
}

fs::path AsideName(const fs::path& path, const char* what) {
    const std::string base = path.string() + "." + what + "-" + UtcStamp();
    fs::path target = base;
    auto taken = [](const fs::path& t) {
        return Exists(t) || Exists(WithSuffix(t, "-wal")) || Exists(WithSuffix(t, "-shm")) ||
               Exists(WithSuffix(t, "-journal"));
    };
    for (int i = 1; taken(target); ++i)
        target = base + "-" + std::to_string(i);
    return target;
}

std::optional<fs::path> MoveAside(const fs::path& path, std::string& error) {
    const fs::path target = AsideName(path, "unreadable");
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

// Copies the open store page by page into a new file at target, replacing what was there. After a
// failure a partial target may remain; the next call to the same target removes it.
bool CopyStore(sqlite3* source, const fs::path& target, const std::string& vfs,
               std::string& error) {
    std::error_code ec;
    // A journal left by an interrupted copy goes as well, or SQLite could try to roll it back into
    // the new file. The errors are ignored because usually there is nothing to remove.
    fs::remove(target, ec);
    fs::remove(WithSuffix(target, "-journal"), ec);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(target.c_str(), &raw,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             vfs.empty() ? nullptr : vfs.c_str());
    DbHandle dest(raw);
    auto fail = [&](const std::string& what) {
        error = "cannot copy the store to " + target.string() + ": " + what + ": " +
                (dest ? sqlite3_errmsg(dest.get()) : sqlite3_errstr(rc));
        return false;
    };
    if (rc != SQLITE_OK)
        return fail("cannot create it");
    // The copy is a file nobody reads until it is complete, synced and renamed into place, so it
    // needs no journal on disk and no sync of its own along the way: one sync at the end makes
    // it durable. (With a journal file and full syncs, a copy cost eight syncs of the file, its
    // journal and the folder, most of a clean exit's time.)
    if (Exec(dest.get(), "PRAGMA synchronous = OFF") != SQLITE_OK ||
        Exec(dest.get(), "PRAGMA journal_mode = MEMORY") != SQLITE_OK)
        return fail("setting the copy's modes");
    sqlite3_backup* backup = sqlite3_backup_init(dest.get(), "main", source, "main");
    if (!backup)
        return fail("starting the copy");
    // -1 copies all pages in one step, so the copy shows the store at a single moment.
    rc = sqlite3_backup_step(backup, -1);
    // Needed after a failed step too: it frees the backup and lets go of both connections.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return fail("copying");
    // The copy carries the source's write-ahead mode; a backup is read alone, without one. (Any
    // rollback mode marks the file so; the one in memory writes no journal file to do it.)
    std::vector<std::string> mode;
    if (QueryTexts(dest.get(), "PRAGMA journal_mode = MEMORY", mode) != SQLITE_OK || mode.empty() ||
        mode[0] != "memory")
        return fail("leaving the write-ahead mode");
    // Synced through SQLite's own file layer, so a store on a layer of its own is synced by it.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(dest.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return fail("finding the copy's file");
    if (rc = file->pMethods->xSync(file, SQLITE_SYNC_FULL); rc != SQLITE_OK)
        return fail("syncing it");
    // Closed before success is reported, so the caller can reopen or rename a finished file.
    dest.reset();
    return true;
}

// Device and inode identify the file itself and not its name, so a different file put at the same
// path can be noticed. A file that cannot be looked up gives the default identity.
FileIdentity IdentityOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, true};
}

// 0 stands for a file that cannot be looked up.
std::time_t ModifiedTime(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Prepared statements of the writes, made once.
struct PrefFile::Statements {
    StmtHandle begin, commit, rollback, upsert, erase, clear;
    KeySetStatements keySet;

    bool Prepare(sqlite3* db) {
        auto make = [db](StmtHandle& h, const char* sql) {
            int rc = SQLITE_OK;
            h = engine::Prepare(db, sql, rc, SQLITE_PREPARE_PERSISTENT);
            return rc == SQLITE_OK;
        };
        return make(begin, "BEGIN IMMEDIATE") && make(commit, "COMMIT") &&
               make(rollback, "ROLLBACK") && make(upsert, kUpsert) &&
               make(erase, "DELETE FROM prefs WHERE key = ?1") &&
               make(clear, "DELETE FROM prefs") && keySet.Prepare(db, SQLITE_PREPARE_PERSISTENT);
    }
};

PrefFile::PrefFile(DbHandle db, fs::path path)
    : db_(std::move(db)), path_(std::move(path)), journal_(IdentityOf(WithSuffix(path_, "-wal"))) {
    statements_ = std::make_unique<Statements>();
    if (!statements_->Prepare(db_.get()))
        error_ = std::string("cannot prepare the writes: ") + sqlite3_errmsg(db_.get());
    sqlite3_wal_hook(
        db_.get(),
        [](void* self, sqlite3*, const char*, int frames) {
            static_cast<PrefFile*>(self)->journalFrames_ = frames;
            return SQLITE_OK;
        },
        this);
}

PrefFile::~PrefFile() {
    // Statements go before the connection; closing the last connection copies the journal
    // into the file and removes it.
    statements_.reset();
    db_.reset();
}

bool PrefFile::Run(sqlite3_stmt* stmt) {
    return Step(stmt);
}

bool PrefFile::Upsert(std::string_view key, const PrefValue& value) {
    BindRow(statements_->upsert.get(), key, value);
    return Run(statements_->upsert.get());
}

// Copies the message before the rollback can replace it, then undoes the open transaction, if
// there is one, so the file keeps its state from before the Write. Returns false so that callers
// can return it directly.
bool PrefFile::Fail(const std::string& what) {
    error_ = what + ": " + sqlite3_errmsg(db_.get());
    if (!sqlite3_get_autocommit(db_.get()))
        Run(statements_->rollback.get());
    return false;
}

bool PrefFile::Write(const PrefBatch& batch, const PrefValueMap* everything) {
    Statements& s = *statements_;
    if (!s.upsert)
        return false;
    if (!Run(s.begin.get()))
        return Fail("cannot start the transaction");
    if (std::string why; journalRestarts_ && !MarkJournal(db_.get(), why))
        return Fail(why);
    if ((batch.clearAll() || everything) && !Run(s.clear.get()))
        return Fail("cannot clear the keys");
    if (everything)
        for (const auto& [key, value] : *everything)
            if (!Upsert(key, value))
                return Fail("cannot write \"" + key + "\"");
    for (const PrefBatch::Change& c : batch) {
        if (c.erase) {
            sqlite3_bind_text(s.erase.get(), 1, c.key.data(), static_cast<int>(c.key.size()),
                              SQLITE_STATIC);
            if (!Run(s.erase.get()))
                return Fail("cannot delete \"" + c.key + "\"");
        } else if (!Upsert(c.key, c.value)) {
            return Fail("cannot write \"" + c.key + "\"");
        }
    }
    if (!s.keySet.Write(static_cast<std::int64_t>(batch.frames()), framesFloor_))
        return Fail("cannot count the keys");
    if (!Run(s.commit.get()))
        return Fail("cannot commit");
    journalRestarts_ = false;
    error_.clear();
    return true;
}

std::int64_t PrefFile::Frames() {
    return statements_->upsert ? statements_->keySet.Frames() : 0;
}

bool PrefFile::RecountKeys() {
    Statements& s = *statements_;
    if (!s.upsert || !Run(s.begin.get()))
        return Fail("cannot start the transaction");
    if (!s.keySet.Write(0))
        return Fail("cannot count the keys");
    return Run(s.commit.get()) || Fail("cannot commit");
}

bool PrefFile::Checkpoint() {
    // Even a copy that stopped short may have been whole, and the next commit then starts the
    // journal again: that commit carries the mark.
    journalRestarts_ = true;
    const bool done = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                nullptr, nullptr) == SQLITE_OK;
    if (done)
        journalFrames_ = 0;
    return done;
}

std::string PrefFile::LetGoOfJournal(bool replaced) {
    journalRestarts_ = true;
    return engine::LetGoOfJournal(db_.get(), path_, journal_, replaced);
}

} // namespace engine
