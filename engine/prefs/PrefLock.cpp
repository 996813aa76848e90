#include "engine/prefs/PrefLock.h"

#include <cerrno>
#include <map>
#include <mutex>

#if !defined(__EMSCRIPTEN__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {

namespace {

#if !defined(__EMSCRIPTEN__)
// The locks this process holds, by lock file: the game and a tool inside it (a test, the prefs
// command looking at the file) are one copy of the game and share the claim.
struct Held {
    int fd = -1;
    int users = 0;
};
std::mutex g_heldMutex;
std::map<std::string, Held>& HeldLocks() {
    static std::map<std::string, Held> held;
    return held;
}

// The lock file is removed by the copy that closes; one that opened it just before may then
// hold a lock on a file that is no longer there, so a lock only counts while the file it holds
// is still the one at the path. -1 with `busy` when another process holds it; -1 alone when the
// place takes no lock file at all.
int LockFile(const std::string& path, bool& busy) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            busy = errno == EWOULDBLOCK;
            ::close(fd);
            return -1;
        }
        struct stat held {
        }, there{};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &there) == 0 &&
            held.st_dev == there.st_dev && held.st_ino == there.st_ino)
            return fd;
        ::close(fd);
    }
}
#endif

} // namespace

std::unique_ptr<PrefLock> PrefLock::Take(const std::filesystem::path& store, std::string& error) {
    std::unique_ptr<PrefLock> lock(new PrefLock());
#if !defined(__EMSCRIPTEN__)
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(store, ec);
    const std::string path = (ec ? store : full).string() + ".lock";
    std::lock_guard<std::mutex> guard(g_heldMutex);
    auto it = HeldLocks().find(path);
    if (it == HeldLocks().end()) {
        bool busy = false;
        const int fd = LockFile(path, busy);
        if (busy) {
            error = "another copy of the game is playing on it (it holds " + path +
                    "); close that one first";
            return nullptr;
        }
        if (fd < 0)
            return lock; // a place without lock files: the store's own open says what is wrong
        it = HeldLocks().emplace(path, Held{fd, 0}).first;
    }
    ++it->second.users;
    lock->path_ = path;
#else
    (void)store;
    (void)error;
#endif
    return lock;
}

PrefLock::~PrefLock() {
#if !defined(__EMSCRIPTEN__)
    if (path_.empty())
        return;
    std::lock_guard<std::mutex> guard(g_heldMutex);
    auto it = HeldLocks().find(path_.string());
    if (it == HeldLocks().end() || --it->second.users > 0)
        return;
    ::unlink(path_.c_str());
    ::close(it->second.fd);
    HeldLocks().erase(it);
#endif
}

} // namespace engine
