#include "engine/prefs/PrefStore.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/prefs/PrefBackups.h"
#include "engine/prefs/PrefBatch.h"
#include "engine/prefs/PrefFile.h"
#include "engine/prefs/PrefLock.h"
#include "engine/prefs/PrefWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>
#include <system_error>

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
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "?";
}

PrefKind KindOf(const PrefValue& value) {
    // Relies on PrefKind listing its kinds in the order of PrefValue's alternatives: a float has
    // index 1, which is PrefKind::Float. Reordering either list alone would mislabel values
    // without a compile error.
    return static_cast<PrefKind>(value.index());
}

namespace {

bool SameValue(const PrefValue& a, const PrefValue& b) {
    // Kind counts as part of the value: an int 1 and a float 1 differ, so Set writes the change of
    // kind.
    if (a.index() != b.index())
        return false;
    if (const float* fa = std::get_if<float>(&a)) {
        const float fb = std::get<float>(b);
        // Comparing bits also makes a NaN equal to an identical NaN, where == would have it
        // written again on each Set.
        return std::memcmp(fa, &fb, sizeof fb) == 0; // -0 and 0 are different values to keep
    }
    return a == b;
}

std::string CannotOpen(const fs::path& path, const std::string& reason) {
    return "cannot open the preference file " + path.string() + ": " + reason;
}

// Used for log text only: std::to_string prints a float with six decimals, so 0.0000001 shows as
// 0.000000.
std::string ValueText(const PrefValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
        return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value))
        return std::to_string(*f);
    return "\"" + std::get<std::string>(value) + "\"";
}

// A file that is missing or can't be measured counts as 0 bytes, the same as an empty one; callers
// that must tell these apart have to check for existence themselves.
std::uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    return ec ? 0 : size;
}

// A journal left beside the file: the last run did not close, so the file may hold frames
// that no backup has.
bool JournalLeftOver(const fs::path& path) {
    return SizeOf(fs::path(path.string() + "-wal")) > 0;
}

// An empty file where backups say a store was: it has lost everything it held.
bool EmptiedStore(const fs::path& path) {
    std::error_code ec;
    // The regular-file test has to stand beside the size test, because SizeOf gives 0 for a
    // missing file too, and a missing file is simply a new store. With a journal present the data
    // may still be in there, so the normal read decides.
    return fs::is_regular_file(path, ec) && SizeOf(path) == 0 && !JournalLeftOver(path) &&
           HasBackup(path);
}

// Nothing at the path, or a link to nothing, where backups show a store was: the store is lost,
// not new.
bool LostStore(const fs::file_status& status, const fs::path& path) {
    return !fs::exists(status) && HasBackup(path);
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Rows that have gone missing are told apart from rows deleted on purpose by the key set: when
// no more than this many keys of the backups are absent from the file, the ones whose absence
// the key set shows are found among them.
constexpr std::size_t kMostMissingKeys = 16;

// The keys of the backups whose absence from the file makes up exactly the difference between
// the key set it last wrote and the rows it holds; none when no such keys are there.
std::optional<std::vector<std::string>> MissingKeys(const PrefFileRead& read,
                                                    const std::vector<GoodBackup>& backups) {
    std::set<std::string, std::less<>> rows;
    for (const auto& [key, value] : read.values)
        rows.insert(key);
    for (const DamagedKey& d : read.damaged)
        rows.insert(d.key);
    std::vector<std::string> candidates;
    for (const GoodBackup& b : backups)
        for (const auto& [key, value] : b.read.values)
            if (!rows.count(key) &&
                std::find(candidates.begin(), candidates.end(), key) == candidates.end())
                candidates.push_back(key);
    const std::int64_t lost = read.written->keys - read.found.keys;
    if (lost <= 0 || candidates.size() > kMostMissingKeys)
        return std::nullopt;
    const std::uint64_t wanted = read.written->digest ^ read.found.digest;
    for (std::uint32_t mask = 1; mask < (1u << candidates.size()); ++mask) {
        if (std::popcount(mask) != lost)
            continue;
        std::uint64_t digest = 0;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (mask & (1u << i))
                digest ^= KeyDigest(candidates[i]);
        if (digest != wanted)
            continue;
        std::vector<std::string> missing;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (mask & (1u << i))
                missing.push_back(candidates[i]);
        return missing;
    }
    return std::nullopt;
}

std::string Listed(const std::set<std::string>& keys) {
    std::string text;
    for (const std::string& k : keys)
        text += (text.empty() ? "\"" : ", \"") + k + "\"";
    return text;
}

} // namespace

// What opening a store repairs key by key, and the backups it repairs them from (read once, when
// first needed).
struct PrefStore::KeyRepair {
    fs::path path;
    const PrefFileOptions* fileOptions;
    std::function<std::string_view(std::string_view)> family;
    std::optional<Restoration>* restoration;
    std::optional<std::vector<GoodBackup>> backups;
    std::set<std::string> familiesDone;
    bool repaired = false;
    bool recount = false; // the key set is to be written again as the rows stand

    const std::vector<GoodBackup>& Backups() {
        if (!backups)
            backups = GoodBackups(path, *fileOptions);
        return *backups;
    }
    std::string FamilyOf(std::string_view key) const {
        return family ? std::string(family(key)) : std::string();
    }
};

void PrefStore::RepairKeys(KeyRepair& repair, const PrefFileRead& read) {
    for (const DamagedKey& d : read.damaged)
        RepairKey(repair, d.key, d.why);
    if (!read.written || read.written->SameKeys(read.found))
        return;
    if (auto missing = MissingKeys(read, repair.Backups())) {
        for (const std::string& key : *missing)
            RepairKey(repair, key, "has gone missing from the file, which last held it");
        return;
    }
    // Rows no backup explains went missing or were added outside the game: what is there is
    // kept, and counted from here on.
    Log::Warning("preference file " + path_.string() + " holds " + std::to_string(read.found.keys) +
                 " keys where it last held " + std::to_string(read.written->keys) +
                 ", and no backup shows which; keeping the keys it holds");
    repair.recount = true;
}

void PrefStore::RepairKey(KeyRepair& repair, const std::string& key, const std::string& why) {
    const std::string what =
        "preference file " + path_.string() + ": stored \"" + key + "\" " + why;
    const std::string family = repair.FamilyOf(key);
    if (!family.empty() && repair.familiesDone.count(family)) {
        // Its family came back from a backup without it, or was reset: its row goes too.
        if (!values_.count(key)) {
            frame_->Add(key, nullptr);
            (*repair.restoration)->resetKeys.push_back(key);
        }
        Log::Warning(what + "; it goes with the keys that must agree with it");
        return;
    }
    repair.familiesDone.insert(family);
    auto belongs = [&](std::string_view other) {
        return other == key || (!family.empty() && repair.FamilyOf(other) == family);
    };
    // The newest backup that holds the key, or for a family any of its keys: all of the family
    // comes from that one copy.
    const GoodBackup* from = nullptr;
    for (const GoodBackup& b : repair.Backups())
        for (const auto& [k, v] : b.read.values)
            if (!from && belongs(k))
                from = &b;
    std::set<std::string> keys{key};
    for (const auto& [k, v] : values_)
        if (belongs(k))
            keys.insert(k);
    if (from)
        for (const auto& [k, v] : from->read.values)
            if (belongs(k))
                keys.insert(k);

    if (!*repair.restoration)
        repair.restoration->emplace();
    Restoration& r = **repair.restoration;
    repair.repaired = true;
    for (const std::string& k : keys) {
        const PrefValue* value = nullptr;
        if (from) {
            const auto it = from->read.values.find(k);
            value = it != from->read.values.end() ? &it->second : nullptr;
        }
        if (value)
            values_[k] = *value;
        else
            values_.erase(k);
        frame_->Add(k, value);
        (from ? r.restoredKeys : r.resetKeys).push_back(k);
    }
    keys.erase(key);
    const std::string others =
        keys.empty() ? std::string()
                     : " with the keys that must agree with it (" + Listed(keys) + ")";
    if (!from) {
        Log::Warning(what + "; no backup holds it, so it reads as its default" +
                     (others.empty()
                          ? ""
                          : ", as do the keys that must agree with it (" + Listed(keys) + ")"));
        return;
    }
    r.backupTime = std::max(r.backupTime, from->taken);
    const auto it = from->read.values.find(key);
    const std::string restored = it == from->read.values.end()
                                     ? "dropped it, as the backup had none yet, and restored"
                                     : "restored " + ValueText(it->second);
    Log::Warning(what + "; " + restored + others + " from the backup taken at " +
                 LocalTimeText(from->taken));
}

PrefStore::PrefStore(Key)
    : frame_(std::make_unique<PrefBatch>()), alive_(std::make_shared<PrefStore*>(this)) {
    // Both reserves are made up front so that early writes and first-time keys find room ready
    // during play.
    frame_->Reserve(kPrefWritesAhead, kPrefKeyRoom);
    newKeys_.Fill(kPrefNewKeysAhead, kPrefKeyRoom);
}

PrefStore::~PrefStore() {
    // Dropped first, so the engine hook can no longer reach this store while it is being torn
    // down.
    alive_.reset();
    if (!writer_)
        return;
    // The last frame may never have seen an end-of-frame hook; it has to be handed over before
    // Close, or its changes would be lost.
    Submit();
    // The writer's last attempt, the closing backup, the file closed.
    writer_->Close();
    SayWriterLog();
    if (!writer_->AllDurable())
        Log::Error("closing " + path_.string() + " with unsaved changes: " + writer_->error());
}

std::unique_ptr<PrefStore> PrefStore::InMemory() {
    return std::make_unique<PrefStore>(Key{});
}

fs::path PrefStore::BackupPath(const fs::path& store, int n) {
    return engine::BackupPath(store, n);
}

PrefStore::OpenResult PrefStore::Open(const fs::path& path) {
    return Open(path, OpenOptions{});
}

PrefStore::OpenResult PrefStore::Open(const fs::path& path, const OpenOptions& options) {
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

    // One copy of the game at a time: a second one would take turns with the first at writing
    // the same keys, and the one that closed first would lose its session.
    std::string lockError;
    auto lock = PrefLock::Take(path, lockError);
    if (!lock) {
        result.error = CannotOpen(path, lockError);
        return result;
    }

    PrefFileOptions fileOptions;
    fileOptions.vfs = options.vfs;
    fileOptions.expectedKind = options.expectedKind;
    if (options.backups)
        FinishRotation(path, options.vfs);
    std::optional<Restoration> restoration;
    bool changedSinceBackup = false;
    PrefFileRead read;
    for (int round = 0;; ++round) {
        const fs::file_status status = fs::status(path, ec);
        read = PrefFileRead();
        if (fs::is_directory(status)) {
            // An empty folder holds nothing to lose; one with files in it is somebody's folder
            // passed by mistake, and renaming it would break whatever else uses it.
            if (!fs::is_empty(path, ec) || ec) {
                result.error = CannotOpen(path, "it is a folder with files in it; not touching it");
                return result;
            }
            read.failure = PrefFileFailure::Unreadable;
            read.reason = "a folder, not a file";
        } else if (fs::exists(status) && !fs::is_regular_file(status)) {
            // Devices and pipes would swallow every save (or never give it back).
            result.error = CannotOpen(path, "it is not a regular file");
            return result;
        } else if (round == 0 && EmptiedStore(path)) {
            read.failure = PrefFileFailure::Unreadable;
            read.reason = "an empty file where backups show a store was";
        } else if (round == 0 && LostStore(status, path)) {
            read.failure = PrefFileFailure::Unreadable;
            read.reason = "missing, where its backups show a store was";
        } else {
            changedSinceBackup = changedSinceBackup || JournalLeftOver(path);
            fileOptions.requireTable = round == 0 && HasBackup(path);
            read = ReadPrefFile(path, fileOptions);
            fileOptions.requireTable = false;
            if (!read.journalWarning.empty())
                Log::Warning(read.journalWarning);
        }

        if (read.failure == PrefFileFailure::None)
            break;
        if (read.failure == PrefFileFailure::Inaccessible) {
            result.error = CannotOpen(path, read.reason);
            return result;
        }
        if (round > 0) {
            result.error =
                CannotOpen(path, "the store put there is unreadable too (" + read.reason + ")");
            return result;
        }
        const bool there = Exists(path);
        std::string what =
            "preference file " + path.string() +
            (there ? " is not a readable store (" + read.reason + ")" : " is " + read.reason);
        restoration.emplace();
        restoration->wholeFile = true;
        if (there) {
            std::string moveError;
            const auto aside = MoveAside(path, moveError);
            if (!aside) {
                result.error = CannotOpen(path, "it is not a readable store (" + read.reason +
                                                    ") and " + moveError);
                return result;
            }
            restoration->movedAside = *aside;
            what += "; moved it to " + aside->string();
        }
        std::string copyError;
        auto backups = GoodBackups(path, fileOptions);
        if (!backups.empty() && CopyStore(backups[0].read.db.get(), path, options.vfs, copyError)) {
            restoration->backup = backups[0].path;
            restoration->backupTime = backups[0].taken;
            Log::Warning(what + "; restored the backup taken at " +
                         LocalTimeText(backups[0].taken) + " (" + backups[0].path.string() + ")");
        } else {
            Log::Warning(what +
                         (copyError.empty() ? "; no good backup was found" : "; " + copyError) +
                         ", so the game starts with no saved progress");
        }
    }

    if (read.version == 0 && !read.fresh) {
        // Rows written before the store had checksums are no damage: the file is backed up as it
        // is, then given its checksums in place, every key and value kept.
        std::string error;
        if (!RotateBackup(read.db.get(), path, options.vfs, error) ||
            !MigrateToChecksums(read.db.get(), read, error)) {
            result.error = CannotOpen(path, "cannot add checksums to its older rows: " + error);
            return result;
        }
        Log::Info("preference file " + path.string() + " had no row checksums; backed it up to " +
                  BackupPath(path, 1).string() + " and added them, keeping all " +
                  std::to_string(read.values.size() + read.damaged.size()) + " rows of values");
        read.version = 1;
    }

    auto store = std::make_unique<PrefStore>(Key{});
    store->path_ = path;
    store->lock_ = std::move(lock);
    store->values_ = read.values;

    KeyRepair repair;
    repair.path = path;
    repair.fileOptions = &fileOptions;
    repair.family = options.keyFamily;
    repair.restoration = &restoration;
    store->RepairKeys(repair, read);
    changedSinceBackup = changedSinceBackup || repair.repaired;

    auto file = std::make_unique<PrefFile>(std::move(read.db), path);
    if (!file->error().empty() || (repair.recount && !file->RecountKeys())) {
        result.error = CannotOpen(path, file->error());
        return result;
    }
    // A store that has no backup yet gets its first one at the latest when it closes, even when
    // this run changes nothing (a store written by tools alone, or by an older game).
    changedSinceBackup = changedSinceBackup || (!read.fresh && !HasBackup(path));
    PrefWriter::Settings settings;
    settings.path = path;
    settings.vfs = options.vfs;
    settings.backups = options.backups;
    settings.backupInterval = options.backupInterval;
    settings.changedSinceBackup = changedSinceBackup;
    settings.checkpointInterval = options.checkpointInterval;
    store->writer_ =
        std::make_unique<PrefWriter>(std::move(file), std::move(read.values), std::move(settings));
    store->restoration_ = std::move(restoration);
    result.store = std::move(store);
    return result;
}

const PrefValue* PrefStore::Find(std::string_view key) const {
    // The map's std::less<> lets it search by string_view without building a std::string for each
    // read.
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::int32_t PrefStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const PrefValue* v = Find(key);
    // No conversion between kinds: after SetFloat of 2.5, GetInt with a default of 7 returns 7.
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
        // Insert needs a key the map does not hold, which the find above has just shown.
        it = newKeys_.Insert(values_, key, std::move(value));
    } else {
        if (SameValue(it->second, value))
            return; // nothing changes, nothing to write
        it->second = std::move(value);
    }
    // Points at the stored value, because the parameter has been moved from by now.
    Touch(it->first, &it->second);
}

void PrefStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end())
        return;
    // Erase frees the entry or keeps it as a spare for another key, so the name has to be copied
    // before it.
    const std::string name = it->first;
    newKeys_.Erase(values_, it);
    Touch(name, nullptr);
}

void PrefStore::DeleteAll() {
    ++changes_;
    values_.clear();
    frame_->ClearAll();
    if (durability_ == Durability::Immediate)
        Commit();
}

void PrefStore::Touch(std::string_view key, const PrefValue* value) {
    ++changes_;
    frame_->Add(key, value);
    if (durability_ == Durability::Immediate)
        Commit();
}

void PrefStore::SetDurability(Durability durability) {
    durability_ = durability;
    // Writes gathered under EndOfFrame are committed at the switch, as no later frame end may come
    // to send them.
    if (durability_ == Durability::Immediate)
        Commit();
}

void PrefStore::AttachTo(Engine& engine) {
    // The hook holds a weak pointer, so it doesn't keep the store alive; once the destructor
    // resets alive_, lock gives null and the hook does nothing.
    engine.AddStageHook(Engine::Stage::EndOfFrame, [alive = std::weak_ptr<PrefStore*>(alive_)] {
        if (auto self = alive.lock())
            (*self)->Submit();
    });
}

// The writer's messages reach the log only when a store call collects them here, each at the level
// it was given.
void PrefStore::SayWriterLog() const {
    if (!writer_ || !writer_->HasLog())
        return;
    for (const Log::Line& line : writer_->TakeLog()) {
        switch (line.level) {
        case Log::Level::Info:
            Log::Info(line.text);
            break;
        case Log::Level::Warning:
            Log::Warning(line.text);
            break;
        case Log::Level::Error:
            Log::Error(line.text);
            break;
        }
    }
}

void PrefStore::Submit() {
    if (frame_->empty()) {
        if (writer_)
            writer_->Poll();
    } else if (writer_) {
        writer_->HandOver(*frame_);
    } else {
        frame_->Reset();
    }
    SayWriterLog();
}

std::uint64_t PrefStore::diskChanges() const {
    return writer_ ? writer_->diskChanges() : 0;
}

bool PrefStore::Commit() {
    Submit();
    if (!writer_)
        return true;
    const bool saved = writer_->Drain();
    // Submit has already passed on older messages; this second call picks up what the writer said
    // during the wait.
    SayWriterLog();
    return saved;
}

bool PrefStore::HasPendingChanges() const {
    // A change can be pending in two places: still in this frame's batch, or handed over but not
    // yet on disk.
    return !frame_->empty() || (writer_ && !writer_->AllDurable());
}

std::string PrefStore::commitError() const {
    return writer_ ? writer_->error() : std::string();
}

bool PrefStore::Checkpoint() {
    if (!writer_)
        return true;
    // Hands over this frame's writes before the checkpoint is requested.
    Submit();
    const bool done = writer_->Call([](PrefFile& file) { return file.Checkpoint(); });
    SayWriterLog();
    return done;
}

bool PrefStore::TakeBackup() {
    if (!writer_)
        return false;
    Submit();
    const bool done = writer_->TakeBackup();
    SayWriterLog();
    return done;
}

bool PrefStore::BackUpChanges() {
    if (!writer_)
        return false;
    const bool committed = Commit();
    const bool done = committed && writer_->TakeBackup(/*onlyIfChanged=*/true);
    SayWriterLog();
    return done;
}

bool PrefStore::KeepCopy(const std::filesystem::path& target, std::string& error) {
    if (!writer_) {
        error = "the store keeps nothing on disk";
        return false;
    }
    if (!Commit()) {
        error = "the store could not be saved: " + commitError();
        return false;
    }
    const std::string vfs = writer_->vfs();
    const bool done =
        writer_->Call([&](PrefFile& file) { return KeepCopyAs(file.db(), target, vfs, error); });
    SayWriterLog();
    return done;
}

} // namespace engine
