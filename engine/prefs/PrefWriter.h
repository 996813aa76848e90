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
// transaction, in frame order, so the file only ever holds whole frames. Where the platform has
// no threads (engine/platform/Threads.h) the writer does the same work inline, in the calls that
// hand it something: a frame's writes are committed as it hands them over, and a retry or a
// backup falls due at the end of a later frame (Poll). A commit that fails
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
        // How long committed frames wait in the journal before they are copied into the file
        // (0: only once the journal has grown): a damaged journal loses at most this much play.
        std::chrono::milliseconds checkpointInterval{0};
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
    // Main thread, at the end of a frame that wrote nothing: without a thread of its own, the
    // writer does what has fallen due meanwhile (a failed commit's retry, a backup); with one,
    // nothing.
    void Poll();
    // Waits until every frame handed over is on disk, or a fresh attempt at it has failed.
    // True when everything is on disk.
    bool Drain();
    // Runs `task` on the writer thread once what is pending has been attempted; waits for it.
    bool Call(std::function<bool(PrefFile&)> task);
    // Takes a backup now, once what is pending has been attempted; waits for it. With
    // `onlyIfChanged`, only when the file holds something no backup has (true then too).
    bool TakeBackup(bool onlyIfChanged = false);
    // Stops the thread: the last attempt, the closing backup, the file closed. What it said
    // and whether everything got saved can still be asked afterwards.
    void Close();
    bool AllDurable() const;
    const std::string& vfs() const { return settings_.vfs; }
    // The reason of the last failed commit while commits fail; empty otherwise.
    std::string error() const;
    // Log lines the writer thread has to say; they are written on the main thread, which owns
    // the log.
    bool HasLog() const { return hasLog_.load(std::memory_order_acquire); }
    std::vector<Log::Line> TakeLog();
    // How many times the files on disk have changed (commits, backups, the file written again):
    // a platform that keeps its disk in memory copies it out once this moves.
    std::uint64_t diskChanges() const { return diskChanges_.load(std::memory_order_acquire); }

private:
    using Clock = std::chrono::steady_clock;
    enum class Next { Did, Wait, Stopped };

    // The writer's own state between its steps, on its thread or, without one, in the caller's.
    struct Progress {
        explicit Progress(Clock::time_point firstBackup) : nextBackup(firstBackup) {}
        PrefBatch work{kPrefWritesAhead, kPrefKeyRoom}; // frames taken and not yet on disk
        std::uint64_t workThrough = 0;                  // the frames handed over that `work` covers
        bool failing = false;
        bool backupFailing = false;
        bool lastTry = false; // the store is closing and has had its last attempt
        Clock::time_point retryAt{};
        Clock::time_point nextBackup;
        Clock::time_point lastFrameAt{};
        Clock::time_point checkpointAt = Clock::time_point::max();
    };

    void Loop();
    // With mutex_ held through `lock` (let go around the disk's work): does the next thing there
    // is to do now. Wait: nothing before `until`; Stopped: the store is closing and all is done.
    Next DoNext(std::unique_lock<std::mutex>& lock, Clock::time_point& until);
    // Without a thread: everything there is to do now, in the caller.
    void DoAllDue(std::unique_lock<std::mutex>& lock);
    // The closing backup and the file closed; returns with the lock let go.
    void CloseFile(std::unique_lock<std::mutex>& lock);
    // Writer thread, unlocked: one transaction of `work`.
    bool Attempt(const PrefBatch& work, std::string& error);
    bool Reopen(std::string& error);
    void Apply(const PrefBatch& work);
    // Writer thread, after a commit: when the journal is next copied into the file.
    void NoteJournalGrowth(Progress& p, Clock::time_point now);
    // Writer thread, unlocked: the file at our path was replaced (said in the log) or deleted;
    // once per file.
    void LetGoOfJournal(bool replaced);
    void Say(Log::Level level, std::string text); // with mutex_ held
    // With mutex_ held: says once that a backup was not kept, the backups holding a game played
    // longer.
    void SayKept(const std::string& kept);

    // Writer thread only, once started.
    std::unique_ptr<PrefFile> file_;
    PrefValueMap committed_; // what the file holds: all of it is written again into a new file
    // Entries for the keys committed_ does not hold yet.
    PrefKeyStock<PrefValueMap> newKeys_{kPrefNewKeysAhead, kPrefKeyRoom};
    Settings settings_;
    FileIdentity identity_;
    bool rewriteAll_ = false;       // the next commit writes all of committed_ first
    bool journalLetGo_ = false;     // the file was replaced and our journal taken from beside it
    std::int64_t framesBefore_ = 0; // the frames saved in a file that went, carried on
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
    bool keptSaid_ = false;
    std::atomic<bool> hasLog_{false};
    std::atomic<std::uint64_t> diskChanges_{0};
    Progress progress_{Clock::now() + settings_.backupInterval};
    const bool inline_;  // no thread: the callers do the work
    std::thread thread_; // last: starts once the rest is built
};

} // namespace engine
