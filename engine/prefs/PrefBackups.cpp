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

bool RotateBackup(sqlite3* db, const fs::path& store, const std::string& vfs, std::string& error) {
    const fs::path fresh(store.string() + ".backup-new");
    if (!CopyStore(db, fresh, vfs, error))
        return false;
    PrefFileOptions check;
    check.writable = false;
    check.vfs = vfs;
    const PrefFileRead read = ReadPrefFile(fresh, check);
    if (read.failure != PrefFileFailure::None) {
        error = "the new backup " + fresh.string() + " fails its check (" + read.reason + ")";
        return false;
    }
    std::error_code ec;
    for (int g = kBackupGenerations; g > 1; --g) {
        const fs::path older = BackupPath(store, g - 1);
        if (fs::exists(older, ec)) {
            fs::rename(older, BackupPath(store, g), ec);
            if (ec) {
                error = "cannot move " + older.string() + " on: " + ec.message();
                return false;
            }
        }
    }
    fs::rename(fresh, BackupPath(store, 1), ec);
    if (ec) {
        error = "cannot name the new backup " + BackupPath(store, 1).string() + ": " + ec.message();
        return false;
    }
    SyncFolder(store.parent_path());
    return true;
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
