#pragma once

#include "engine/prefs/PrefKeyStock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Engine;
class PrefBatch;
class PrefLock;
class PrefWriter;
struct PrefFileRead;

// The kind of value stored under a key.
enum class PrefKind { Int, Float, Text };

// "int", "float" or "text", as the prefs tool and the dump show a kind.
const char* PrefKindName(PrefKind kind);

// One stored value; the alternative held is its kind.
using PrefValue = std::variant<std::int32_t, float, std::string>;

PrefKind KindOf(const PrefValue& value);

// The player's progress: a key-value store of 32-bit ints, 32-bit floats and texts in one SQLite
// file. Reads come from an in-memory copy. A write is seen by reads at once and reaches the disk
// with every other write of the same frame in one transaction, so a killed game, or a machine
// that loses power, keeps every frame the store has committed and never half of one (a
// payment's gold and the amount still owed land together or not at all). The frame only hands
// its writes over: a writer thread commits them, in frame order, and waits for the disk (where
// the platform has no threads, the frame's end commits them itself).
//
// Every row carries a checksum, and the whole file is checked when it is opened. A damaged file
// is moved aside and the store falls back to the newest good one of its rolling backups
// ("<file>.backup-1" and "-2", taken when the store closes and every few minutes while
// something changes), as is a store missing beside its backups; a single row whose value is
// unusable, or that has gone missing, is restored with the keys that must agree with it.
// restoration() says what was restored, so that the player can be told.
class PrefStore {
public:
    // What Open hands back: the store, or an error text naming the path.
    struct OpenResult {
        std::unique_ptr<PrefStore> store;
        std::string error;
        explicit operator bool() const { return store != nullptr; }
    };

    // When a write reaches the disk: with the frame's other writes at the end of the frame
    // (Submit, once attached to an engine), or at once (tools that run outside frames).
    enum class Durability { EndOfFrame, Immediate };

    struct OpenOptions {
        // The kind the game keeps under a key, or none where any kind will do. A stored row of
        // another kind ("Gold" as a text) is damage of that key alone: a warning names it and
        // the key is restored from a backup, or else reads as its default.
        std::function<std::optional<PrefKind>(std::string_view key)> expectedKind;
        // Whether this store takes backups (tools that only look leave the game's alone).
        // Damaged stores fall back to existing backups either way.
        bool backups = true;
        // How often a backup is taken while something has changed since the last one.
        std::chrono::milliseconds backupInterval = std::chrono::minutes(3);
        // How long a committed frame stays in the journal at most before it is copied into
        // the file (0: only once the journal has grown large): what a damaged journal can cost.
        std::chrono::milliseconds checkpointInterval = std::chrono::seconds(2);
        // The SQLite VFS the file is reached through; empty for SQLite's own.
        std::string vfs;
        // The family of keys that must agree with a key (a wallet and the ledger that accounts
        // for it), by a name all of them share, or empty for a key that stands alone. A damaged
        // or missing key of a family is restored with all of its family from one backup, so
        // that they still agree; where no backup holds the family, all of it reads as its
        // defaults.
        std::function<std::string_view(std::string_view key)> keyFamily;
    };

    // What opening the store had to repair.
    struct Restoration {
        // Whether the file as a whole was damaged or missing, and made again from a backup or
        // empty; false when only single keys were damaged.
        bool wholeFile;
        // Where the damaged file went; empty when only single keys were damaged, or there was
        // no file (a store missing beside its backups).
        std::filesystem::path movedAside;
        // The backup the store was restored from, and when it was taken; empty when no good
        // backup was there and the store started over.
        std::filesystem::path backup;
        // No default initializers here: clang 14 cannot then build this nested type inside
        // PrefStore (the fuzz build); emplace() value-initializes it, so this starts at 0.
        std::time_t backupTime;
        // Keys found damaged or missing one by one, with the families they belong to:
        // restored from a backup, or reset to their defaults.
        std::vector<std::string> restoredKeys;
        std::vector<std::string> resetKeys;
    };

    // Opens the store file, creating it and its folder when missing. A file that is not a
    // readable store is moved aside (never overwritten or deleted), a warning names both paths
    // and the store starts from its newest good backup, or empty. A location that can't be
    // written fails with an error.
    static OpenResult Open(const std::filesystem::path& path);
    static OpenResult Open(const std::filesystem::path& path, const OpenOptions& options);
    // A store that keeps nothing on disk (tests, and a game that could not open its file).
    static std::unique_ptr<PrefStore> InMemory();
    // Where generation `n` (1 the newest) of a store's backups is kept.
    static std::filesystem::path BackupPath(const std::filesystem::path& store, int n);

    // Made through Open or InMemory only.
    struct Key {
        explicit Key() = default;
    };
    explicit PrefStore(Key);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Reads. A key that is absent, or holds a value of another kind, reads as the default.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, const std::string& defaultValue = {}) const;
    bool HasKey(std::string_view key) const;
    std::optional<PrefKind> Kind(std::string_view key) const;
    // The stored value, or null when the key is absent; valid until the next write.
    const PrefValue* Find(std::string_view key) const;
    // Every stored key, in byte order.
    std::vector<std::string> Keys() const;
    std::size_t size() const { return values_.size(); }
    // Grows with every write and deletion, so a reader that keeps a value it read (a volume)
    // knows by one comparison a frame whether to read it again.
    std::uint64_t changes() const { return changes_; }

    // Writes. A value of another kind replaces the old one and its kind.
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string value);
    void Set(std::string_view key, PrefValue value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Hands every change since the last hand-over (deletions too) to the writer as one frame
    // and returns at once; the end of every frame does this once attached.
    void Submit();
    // Submits, then waits until everything handed over is on disk. True when it is; on failure
    // the changes stay pending, the writer keeps trying, and the reason is in commitError().
    // The game drains this way when it closes or loses focus.
    bool Commit();
    bool HasPendingChanges() const;
    // Counts every change of the files on disk (a commit, a backup): a platform whose disk is
    // kept in memory copies it out to where it lasts once this moves.
    std::uint64_t diskChanges() const;
    // Empty while commits succeed; the reason of the last failed one otherwise.
    std::string commitError() const;

    void SetDurability(Durability durability);
    Durability durability() const { return durability_; }

    // Submits at the end of every frame of the engine. The hook does nothing once this store
    // is gone, so either may be destroyed first.
    void AttachTo(Engine& engine);

    // Copies the journal into the main file and empties the journal; waits for it. The writer
    // does this on its own once the journal grows, and on close.
    bool Checkpoint();
    // Takes a backup now (the oldest generation makes way); waits for it. True when the new
    // backup is in place.
    bool TakeBackup();
    // Commits, then takes a backup when the file holds something no backup has yet, as closing
    // the store does: for a game that may be ended without closing (a page the browser
    // discards once hidden). True when the backups hold everything committed.
    bool BackUpChanges();
    // Commits, then writes a whole copy of the store to `target` (a file of its own, outside
    // the rolling backups, that nothing rotates out); waits for it. False, with the reason in
    // `error`, when the store keeps nothing on disk or the copy could not be made.
    bool KeepCopy(const std::filesystem::path& target, std::string& error);

    // What opening the store repaired; none when it opened sound.
    const std::optional<Restoration>& restoration() const { return restoration_; }

    // The file, empty for an in-memory store.
    const std::filesystem::path& path() const { return path_; }
    bool inMemory() const { return writer_ == nullptr; }

private:
    struct KeyRepair;
    void Touch(std::string_view key, const PrefValue* value);
    // Opening: puts back keys that were damaged or have gone missing, from the backups.
    void RepairKeys(KeyRepair& repair, const PrefFileRead& read);
    void RepairKey(KeyRepair& repair, const std::string& key, const std::string& why);
    void SayWriterLog() const;

    std::map<std::string, PrefValue, std::less<>> values_;
    PrefKeyStock<std::map<std::string, PrefValue, std::less<>>> newKeys_;
    std::unique_ptr<PrefBatch> frame_; // this frame's writes, in order
    Durability durability_ = Durability::EndOfFrame;
    std::filesystem::path path_;
    std::unique_ptr<PrefLock> lock_; // held until the writer has closed the file
    std::unique_ptr<PrefWriter> writer_;
    std::optional<Restoration> restoration_;
    std::shared_ptr<PrefStore*> alive_; // the engine hook's way to tell whether we still exist
    std::uint64_t changes_ = 0;
};

} // namespace engine
