#include "engine/prefs/PrefBackups.h"

#include "engine/log/Log.h"
#include "engine/platform/Platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

namespace engine {

namespace fs = std::filesystem;

namespace {

// A rename is only certain to survive a power cut once its folder is synced.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

fs::path FreshPath(const fs::path& store) {
    return fs::path(store.string() + ".backup-new");
}

// A store file read for checking only.
PrefFileRead ReadToCheck(const fs::path& p, const std::string& vfs) {
    PrefFileOptions check;
    check.writable = false;
    check.vfs = vfs;
    return ReadPrefFile(p, check);
}

// How long the game in a checked copy had been played; 0 for a store from before that was kept.
std::int64_t FramesOf(const PrefFileRead& read) {
    return read.written ? read.written->frames : 0;
}

// The same for generation `g`: -1 when there is none, 0 when it can't be read (a damaged
// generation is no reason to keep a good copy out).
std::int64_t FramesOfGeneration(const fs::path& store, int g, const std::string& vfs) {
    std::error_code ec;
    const fs::path p = BackupPath(store, g);
    if (!fs::exists(p, ec))
        return -1;
    const PrefFileRead read = ReadToCheck(p, vfs);
    return read.failure == PrefFileFailure::None ? FramesOf(read) : 0;
}

// Moves the checked copy at FreshPath(store) of a game played `frames` into the first generation
// not played longer than it, the later ones each making way by one.
bool PlaceBackup(const fs::path& store, std::int64_t frames, const std::string& vfs,
                 std::string& error, std::string* kept) {
    const fs::path fresh = FreshPath(store);
    int slot = 1;
    while (slot <= kBackupGenerations && FramesOfGeneration(store, slot, vfs) > frames)
        ++slot;
    std::error_code ec;
    if (slot > kBackupGenerations) {
        fs::remove(fresh, ec);
        if (kept)
            *kept = "the backups hold a game played longer than this one (" +
                    std::to_string(frames) + " frames saved); keeping them";
        return true;
    }
    for (int g = kBackupGenerations; g > slot; --g) {
        const fs::path older = BackupPath(store, g - 1);
        if (fs::exists(older, ec)) {
            fs::rename(older, BackupPath(store, g), ec);
            if (ec) {
                error = "cannot move " + older.string() + " on: " + ec.message();
                return false;
            }
        }
    }
    fs::rename(fresh, BackupPath(store, slot), ec);
    if (ec) {
        error =
            "cannot name the new backup " + BackupPath(store, slot).string() + ": " + ec.message();
        return false;
    }
    SyncFolder(store.parent_path());
    return true;
}

} // namespace

fs::path BackupPath(const fs::path& store, int generation) {
    return fs::path(store.string() + ".backup-" + std::to_string(generation));
}

bool HasBackup(const fs::path& store) {
    std::error_code ec;
    for (int g = 1; g <= kBackupGenerations; ++g)
        if (fs::exists(BackupPath(store, g), ec))
            return true;
    return false;
}

bool RotateBackup(sqlite3* db, const fs::path& store, const std::string& vfs, std::string& error,
                  std::string* kept) {
    const fs::path fresh = FreshPath(store);
    if (!CopyStore(db, fresh, vfs, error))
        return false;
    const PrefFileRead read = ReadToCheck(fresh, vfs);
    if (read.failure != PrefFileFailure::None) {
        error = "the new backup " + fresh.string() + " fails its check (" + read.reason + ")";
        return false;
    }
    return PlaceBackup(store, FramesOf(read), vfs, error, kept);
}

void FinishRotation(const fs::path& store, const std::string& vfs) {
    const fs::path fresh = FreshPath(store);
    std::error_code ec;
    if (!fs::is_regular_file(fresh, ec))
        return;
    const PrefFileRead read = ReadToCheck(fresh, vfs);
    if (read.failure != PrefFileFailure::None || read.fresh) {
        // Copies are synced before they are named; one that fails its check was cut off while
        // it was written, and the backups it would have joined are all still there.
        fs::remove(fresh, ec);
        Log::Info("removed " + fresh.string() + ", a backup the game was stopped while taking");
        return;
    }
    std::string error, kept;
    if (!PlaceBackup(store, FramesOf(read), vfs, error, &kept))
        Log::Warning("could not put the last backup " + fresh.string() + " in its place: " + error);
    else if (kept.empty())
        Log::Info("put the backup " + fresh.string() +
                  " that the game was stopped before naming in its place");
}

bool KeepCopyAs(sqlite3* db, const fs::path& target, const std::string& vfs, std::string& error) {
    if (!CopyStore(db, target, vfs, error))
        return false;
    SyncFolder(target.parent_path());
    return true;
}

std::vector<GoodBackup> GoodBackups(const fs::path& store, const PrefFileOptions& options) {
    PrefFileOptions check = options;
    check.writable = false;
    std::vector<GoodBackup> good;
    std::error_code ec;
    for (int g = 1; g <= kBackupGenerations; ++g) {
        const fs::path p = BackupPath(store, g);
        if (!fs::is_regular_file(p, ec))
            continue;
        PrefFileRead read = ReadPrefFile(p, check);
        if (read.failure == PrefFileFailure::None && read.fresh) {
            read.failure = PrefFileFailure::Unreadable;
            read.reason = "a database without a prefs table";
        }
        if (read.failure == PrefFileFailure::None) {
            good.push_back({p, ModifiedTime(p), std::move(read)});
            continue;
        }
        std::string why;
        if (read.failure == PrefFileFailure::Unreadable) {
            if (const auto aside = MoveAside(p, why))
                why = "moved it to " + aside->string();
        } else {
            why = "leaving it as it is";
        }
        Log::Warning("backup " + p.string() + " of the preferences is not usable (" + read.reason +
                     "); " + why);
    }
    return good;
}

} // namespace engine
