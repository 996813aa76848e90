#pragma once

#include "engine/prefs/PrefStore.h"

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefBatch;

using PrefValueMap = std::map<std::string, PrefValue, std::less<>>;
using ExpectedKindFn = std::function<std::optional<PrefKind>(std::string_view key)>;

struct DbCloser {
    void operator()(sqlite3* db) const;
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

// Why a file could not be used: damaged or foreign (moved aside, never overwritten), or in a
// place that can't be written or read (left alone, and the store does not open).
enum class PrefFileFailure { None, Unreadable, Inaccessible };

// A row that is sound as a row but holds no value the game can use: its value is not of its
// kind, or its kind is not the one the game keeps under that key.
struct DamagedKey {
    std::string key;
    std::string why;
    std::optional<PrefValue> stored; // the value as its own kind, when it has one
};

// What a store records about its own rows in every commit: how many frames it has saved over its
// life (how long its game has been played, which decides whose backups are kept), and how many
// keys it holds with a digest of their names, so that a row that went missing is noticed.
struct KeySet {
    std::int64_t frames = 0;
    std::int64_t keys = 0;
    std::uint64_t digest = 0;
    bool SameKeys(const KeySet& o) const { return keys == o.keys && digest == o.digest; }
};

// The part of a key set's digest one key makes; the digest of a set of keys is these XORed.
std::uint64_t KeyDigest(std::string_view key);

// What reading a store file found.
struct PrefFileRead {
    PrefFileFailure failure = PrefFileFailure::None;
    std::string reason;
    DbHandle db;
    // 0: rows without checksums, as stores were written before they had them; 1: with.
    int version = 1;
    bool fresh = false;  // there was no table yet
    bool marked = false; // the layout's version is kept twice (see ReadPrefFile)
    PrefValueMap values;
    std::vector<DamagedKey> damaged;
    // What was done with a journal that was not the file's own or was damaged, for the log.
    std::string journalWarning;
    // The key set as the file last wrote it (none in a store from before it kept one), and the
    // keys and digest of the rows that are there now.
    std::optional<KeySet> written;
    KeySet found;
};

struct PrefFileOptions {
    bool writable = true;
    std::string vfs; // empty: SQLite's default
    ExpectedKindFn expectedKind;
    // A file that holds no prefs table is not taken as a new store (backups show one was there).
    bool requireTable = false;
};

// Opens a store file and checks all of it: the header, SQLite's full integrity check, the
// table, and every row's checksum. A writable open also creates the table in a new file and
// proves that the file and its journal can be written; it leaves older rows as they are (see
// MigrateToChecksums). Any failure closes the file again.
PrefFileRead ReadPrefFile(const std::filesystem::path& path, const PrefFileOptions& options);

// Gives an older store its checksums in one transaction: every row that holds a value is
// rewritten as the store writes it, rows that hold none are dropped (the caller has warned
// about them and backed the file up first).
bool MigrateToChecksums(sqlite3* db, const PrefFileRead& read, std::string& error);

// Moves a damaged file (with its journal files, which belong to it and must never be replayed
// onto another store) to a free "<path>.unreadable-<UTC time>" name. Returns the new name, or
// none with the reason.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path,
                                               std::string& error);

// A free name beside a store for a file set aside: "<path>.<what>-<UTC time>".
std::filesystem::path AsideName(const std::filesystem::path& path, const char* what);

// Copies a whole store with SQLite's online backup API into a file of its own in rollback
// journal mode (so that it reads without journal files beside it), synced to the device.
bool CopyStore(sqlite3* source, const std::filesystem::path& target, const std::string& vfs,
               std::string& error);

// Which file a path names; a store that has been deleted or replaced while open no longer
// matches it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::filesystem::path& path);

// The last change of a file, for saying when a backup was taken.
std::time_t ModifiedTime(const std::filesystem::path& path);

// The open store file the writer thread writes to.
class PrefFile {
public:
    PrefFile(DbHandle db, std::filesystem::path path);
    ~PrefFile();
    PrefFile(const PrefFile&) = delete;
    PrefFile& operator=(const PrefFile&) = delete;

    // Writes the batch in one transaction; on failure nothing of it is kept and error() says
    // why. With `everything`, the table is first filled with those values (a store that had
    // to be made again).
    bool Write(const PrefBatch& batch, const PrefValueMap* everything = nullptr);
    // Copies the journal into the main file and empties it.
    bool Checkpoint();
    // Frames in the journal since it was last copied into the file.
    int journalFrames() const { return journalFrames_; }
    // The file at our path is another one now, or none: our journal must not stay beside it.
    std::string LetGoOfJournal(bool replaced);
    // Records the key set as the rows now stand (a store whose rows were found changed outside
    // the game, and kept).
    bool RecountKeys();
    // The frames this store has saved over its life (how long its game has been played).
    std::int64_t Frames();
    // A file made again in place of one that went carries on its count of frames.
    void CarryFrames(std::int64_t frames) { framesFloor_ = frames; }
    sqlite3* db() const { return db_.get(); }
    const std::filesystem::path& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    struct Statements;
    bool Run(sqlite3_stmt* stmt);
    bool Upsert(std::string_view key, const PrefValue& value);
    bool Fail(const std::string& what);

    DbHandle db_;
    std::filesystem::path path_;
    std::unique_ptr<Statements> statements_;
    std::string error_;
    FileIdentity journal_;         // the journal file this connection writes
    bool journalRestarts_ = false; // the next commit starts the journal again
    int journalFrames_ = 0;
    std::int64_t framesFloor_ = 0;
};

// Binds a value the way the store writes it and returns the checksum of the whole row.
std::uint32_t BindRow(sqlite3_stmt* stmt, std::string_view key, const PrefValue& value);

} // namespace engine
