#pragma once

#include "engine/log/Log.h"
#include "engine/prefs/PrefBatch.h"
#include "engine/prefs/PrefFile.h"
#include "engine/prefs/PrefKeyStock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// The thread that puts the store's frames on disk, so that no frame waits for the disk. Each
// frame's writes are handed over at its end; the writer commits what has arrived as one
// transaction, in frame order, so the file only ever holds whole frames. A commit that fails
// (the disk full or read-only, another copy of the game holding the lock, the file deleted)
// keeps its frames and is tried again, one log line saying it started failing and one that it
// works again. It also takes the rolling backups, and the last one when the store closes.
class PrefWriter {
public:
    struct Settings {
        std::filesystem::path path;
        std::string vfs;
        bool backups = true;
        std::chrono::milliseconds backupInterval{0};
        // The file holds changes no backup has (an unclosed journal, a repaired key).
        bool changedSinceBackup = false;
    };

    PrefWriter(std::unique_ptr<PrefFile> file, PrefValueMap committed, Settings settings);
    // Tries once more to commit what is pending, takes the closing backup when everything is
    // on disk, and closes the file.
    ~PrefWriter();
    PrefWriter(const PrefWriter&) = delete;
    PrefWriter& operator=(const PrefWriter&) = delete;

    // Main thread. Hands one frame's writes over and leaves `frame` empty, ready for the next
    // frame. When the writer has taken everything before, the two batches trade places, so the
    // hand-over copies nothing.
    void HandOver(PrefBatch& frame);
    // Waits until every frame handed over is on disk, or a fresh attempt at it has failed.
    // True when everything is on disk.
    bool Drain();
    // Runs `task` on the writer thread once what is pending has been attempted; waits for it.
    bool Call(std::function<bool(PrefFile&)> task);
    // Takes a backup now, once what is pending has been attempted; waits for it.
    bool TakeBackup();
    // Stops the thread: the last attempt, the closing backup, the file closed. What it said
    // and whether everything got saved can still be asked afterwards.
    void Close();
    bool AllDurable() const;
    // The reason of the last failed commit while commits fail; empty otherwise.
    std::string error() const;
    // Log lines the writer thread has to say; they are written on the main thread, which owns
    // the log.
    bool HasLog() const { return hasLog_.load(std::memory_order_acquire); }
    std::vector<Log::Line> TakeLog();

private:
    using Clock = std::chrono::steady_clock;

    void Loop();
    // Writer thread, unlocked: one transaction of `work`.
    bool Attempt(const PrefBatch& work, std::string& error);
    bool Reopen(std::string& error);
    void Apply(const PrefBatch& work);
    void Say(Log::Level level, std::string text); // with mutex_ held

    // Writer thread only, once started.
    std::unique_ptr<PrefFile> file_;
    PrefValueMap committed_; // what the file holds: all of it is written again into a new file
    // Entries for the keys committed_ does not hold yet.
    PrefKeyStock<PrefValueMap> newKeys_{kPrefNewKeysAhead, kPrefKeyRoom};
    Settings settings_;
    FileIdentity identity_;
    bool rewriteAll_ = false; // the next commit writes all of committed_ first
    bool changedSinceBackup_ = false;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // the writer: something to do
    std::condition_variable done_; // the main thread: an attempt or a task has finished
    PrefBatch inbox_{kPrefWritesAhead, kPrefKeyRoom};
    bool rewriteDue_ = false; // the file went while nothing changed: write it again anyway
    PrefBatch taken_{
        kPrefWritesAhead,
        kPrefKeyRoom}; // writer thread: the inbox as last taken, swapped out under the lock
    std::uint64_t handedOver_ = 0; // frames handed over
    std::uint64_t durable_ = 0;    // frames on disk, a prefix of those handed over
    std::uint64_t attempted_ = 0;  // frames the last attempt covered
    std::uint64_t attempts_ = 0;
    bool urgent_ = false; // try now, without waiting for the retry delay
    bool stop_ = false;
    bool idle_ = false;
    std::function<bool(PrefFile&)> task_;
    std::uint64_t tasksDone_ = 0;
    bool taskResult_ = false;
    std::string error_;
    std::vector<Log::Line> log_;
    std::atomic<bool> hasLog_{false};
    std::thread thread_; // last: starts once the rest is built
};

} // namespace engine
