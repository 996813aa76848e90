#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace engine {

class Engine;

// The kind of value stored under a key.
enum class PrefKind { Int, Float, Text };

// "int", "float" or "text", as the prefs tool and the dump show a kind.
const char* PrefKindName(PrefKind kind);

// One stored value; the alternative held is its kind.
using PrefValue = std::variant<std::int32_t, float, std::string>;

PrefKind KindOf(const PrefValue& value);

// The player's progress: a key-value store of 32-bit ints, 32-bit floats and texts in one SQLite
// file. Reads come from an in-memory copy. A write is seen by reads at once and reaches the disk
// with every other write of the same frame in one transaction, so a killed game loses at most
// the frame it was in and never half of one (a payment's gold and the amount still owed land
// together or not at all).
class PrefStore {
public:
    // What Open hands back: the store, or an error text naming the path.
    struct OpenResult {
        std::unique_ptr<PrefStore> store;
        std::string error;
        explicit operator bool() const { return store != nullptr; }
    };

    // When a write reaches the disk: with the frame's other writes at Commit (the end of the
    // frame once attached to an engine), or at once (tools that run outside frames).
    enum class Durability { EndOfFrame, Immediate };

    // Opens the store file, creating it and its folder when missing. A file that is not a
    // readable store is moved aside (never overwritten or deleted), a warning names both paths
    // and the store starts empty. A location that can't be written fails with an error.
    static OpenResult Open(const std::filesystem::path& path);
    // A store that keeps nothing on disk (tests, and a game that could not open its file).
    static std::unique_ptr<PrefStore> InMemory();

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

    // Writes. A value of another kind replaces the old one and its kind.
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string value);
    void Set(std::string_view key, PrefValue value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every change since the last commit (deletions too) in one transaction. True when
    // everything is on disk; on failure the changes stay pending for the next commit and the
    // reason is in commitError().
    bool Commit();
    bool HasPendingChanges() const { return clearAll_ || !dirty_.empty(); }
    // Empty while commits succeed; the reason of the last failed one otherwise.
    const std::string& commitError() const { return commitError_; }

    void SetDurability(Durability durability);
    Durability durability() const { return durability_; }

    // Commits at the end of every frame of the engine. The hook does nothing once this store is
    // gone, so either may be destroyed first.
    void AttachTo(Engine& engine);

    // Copies the journal into the main file and empties the journal; waits for it. The store
    // does this on its own off the main thread once the journal grows, and on close.
    bool Checkpoint();

    // The file, empty for an in-memory store.
    const std::filesystem::path& path() const { return path_; }
    bool inMemory() const { return db_ == nullptr; }

private:
    class Checkpointer;
    struct Statements;

    void Touch(std::string_view key);
    bool WriteChanges();
    static int OnJournalGrew(void* self, sqlite3* db, const char* name, int pages);

    std::map<std::string, PrefValue, std::less<>> values_;
    std::set<std::string, std::less<>> dirty_; // keys written or deleted since the last commit
    bool clearAll_ = false;                    // every key deleted since the last commit
    Durability durability_ = Durability::EndOfFrame;
    std::string commitError_;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> statements_;
    std::unique_ptr<Checkpointer> checkpointer_;
    std::shared_ptr<PrefStore*> alive_; // the engine hook's way to tell whether we still exist
};

} // namespace engine
