#include "engine/prefs/PrefWriter.h"

#include "engine/prefs/PrefBackups.h"

#include "engine/platform/ThreadPlacement.h"
#include "engine/platform/Threads.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace engine {

namespace fs = std::filesystem;

namespace {

// A failing commit is tried again this often (at once when the game drains the queue).
constexpr auto kRetryDelay = std::chrono::milliseconds(250);
// After a frame's writes, the writer looks for the next ones this often, for this long.
constexpr auto kLookAgain = std::chrono::milliseconds(4);
constexpr auto kKeepLooking = std::chrono::seconds(2);
// The journal is copied into the file once it holds this many pages (about a megabyte), if its
// time has not come before.
constexpr int kCheckpointPages = 256;
// A batch that has been failing this long keeps only the last write of each key.
constexpr std::size_t kCompactAt = 4096;

// The same writes with one change a key: the final state and the whole-or-nothing of the
// commit are what count, not the steps in between.
void Compact(PrefBatch& work) {
    std::unordered_map<std::string_view, std::size_t> last;
    std::size_t i = 0;
    for (const PrefBatch::Change& c : work)
        last[c.key] = i++;
    PrefBatch compact;
    if (work.clearAll())
        compact.ClearAll();
    i = 0;
    for (const PrefBatch::Change& c : work)
        if (last[c.key] == i++)
            compact.Add(c.key, c.erase ? nullptr : &c.value);
    const std::uint64_t frames = work.frames();
    work = std::move(compact);
    for (std::uint64_t f = 0; f < frames; ++f)
        work.EndFrame();
}

} // namespace

PrefWriter::PrefWriter(std::unique_ptr<PrefFile> file, PrefValueMap committed, Settings settings)
    : file_(std::move(file)), committed_(std::move(committed)), settings_(std::move(settings)),
      identity_(IdentityOf(settings_.path)), changedSinceBackup_(settings_.changedSinceBackup),
      inline_(!Threads::Available()),
      thread_(inline_ ? std::thread() : StartThreadAwayFromCaller([this] { Loop(); })) {}

PrefWriter::~PrefWriter() {
    Close();
}

void PrefWriter::Close() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stop_ = true;
        urgent_ = true;
        if (inline_) {
            DoAllDue(lock);
            CloseFile(lock);
            return;
        }
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void PrefWriter::HandOver(PrefBatch& frame) {
    frame.EndFrame();
    bool wake = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (inbox_.empty())
            std::swap(inbox_, frame);
        else
            inbox_.Append(frame);
        ++handedOver_;
        // One wake-up for a sleeping writer; frames that follow before it runs find it awake.
        // Signalled after the lock is let go, so that the writer does not wake only to wait
        // for it.
        wake = idle_;
        idle_ = false;
        if (inline_)
            DoAllDue(lock);
    }
    frame.Reset();
    if (wake)
        wake_.notify_one();
}

void PrefWriter::Poll() {
    if (!inline_)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    DoAllDue(lock);
}

bool PrefWriter::Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t target = handedOver_;
    // A file deleted under the game holds none of what was committed to it: it is written again
    // before anything is called saved.
    std::error_code ec;
    if (!fs::exists(settings_.path, ec))
        rewriteDue_ = true;
    if (durable_ >= target && !rewriteDue_)
        return true;
    const std::uint64_t tries = attempts_;
    urgent_ = true;
    if (inline_) {
        DoAllDue(lock);
    } else {
        wake_.notify_one();
        done_.wait(lock, [&] {
            return (durable_ >= target && !rewriteDue_) ||
                   (attempts_ > tries && attempted_ >= target) || stop_;
        });
    }
    return durable_ >= target && !rewriteDue_;
}

bool PrefWriter::Call(std::function<bool(PrefFile&)> task) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return !task_; });
    task_ = std::move(task);
    const std::uint64_t ticket = tasksDone_;
    urgent_ = true;
    if (inline_) {
        DoAllDue(lock);
    } else {
        wake_.notify_one();
        done_.wait(lock, [&] { return tasksDone_ > ticket; });
    }
    return taskResult_;
}

bool PrefWriter::TakeBackup(bool onlyIfChanged) {
    return Call([this, onlyIfChanged](PrefFile& file) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (onlyIfChanged && !changedSinceBackup_)
                return true;
        }
        std::string why, kept;
        const bool ok = RotateBackup(file.db(), settings_.path, settings_.vfs, why, &kept);
        std::lock_guard<std::mutex> lock(mutex_);
        SayKept(kept);
        if (ok) {
            changedSinceBackup_ = false;
            diskChanges_.fetch_add(1, std::memory_order_acq_rel);
        } else {
            Say(Log::Level::Warning, "could not back up the preferences: " + why);
        }
        return ok;
    });
}

bool PrefWriter::AllDurable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return durable_ >= handedOver_;
}

std::string PrefWriter::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

std::vector<Log::Line> PrefWriter::TakeLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Log::Line> lines;
    lines.swap(log_);
    hasLog_.store(false, std::memory_order_release);
    return lines;
}

void PrefWriter::Say(Log::Level level, std::string text) {
    log_.push_back({level, std::move(text)});
    hasLog_.store(true, std::memory_order_release);
}

void PrefWriter::SayKept(const std::string& kept) {
    if (kept.empty() || keptSaid_)
        return;
    keptSaid_ = true; // once a run: every later backup of this run would say the same
    Say(Log::Level::Info, "took no backup of " + settings_.path.string() + ": " + kept);
}

void PrefWriter::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Clock::time_point until;
        const Next next = DoNext(lock, until);
        if (next == Next::Did)
            continue;
        if (next == Next::Stopped)
            break;
        auto ready = [&] { return stop_ || urgent_ || task_ || !inbox_.empty(); };
        if (until == Clock::time_point::max())
            wake_.wait(lock, ready);
        else
            wake_.wait_until(lock, until, ready);
        idle_ = false;
    }
    CloseFile(lock);
}

void PrefWriter::DoAllDue(std::unique_lock<std::mutex>& lock) {
    Clock::time_point until;
    while (DoNext(lock, until) == Next::Did) {
    }
}

PrefWriter::Next PrefWriter::DoNext(std::unique_lock<std::mutex>& lock, Clock::time_point& until) {
    Progress& p = progress_;
    if (!inbox_.empty()) {
        // Swapped, not copied, under the lock: the frame's hand-over never waits for a copy of
        // many frames' writes.
        std::swap(inbox_, taken_);
        p.workThrough = handedOver_;
        p.lastFrameAt = Clock::now();
        lock.unlock();
        p.work.Append(taken_);
        taken_.Reset();
        lock.lock();
    }
    const Clock::time_point now = Clock::now();
    // A file deleted while nothing changes would otherwise only be noticed at the next write,
    // or never: the last frames are checked as the store closes.
    const bool gone = stop_ && !p.lastTry && !(IdentityOf(settings_.path) == identity_);
    const bool pending = !p.work.empty() || gone || rewriteDue_;
    if (pending && !p.lastTry && (!p.failing || urgent_ || now >= p.retryAt)) {
        urgent_ = false;
        p.lastTry = stop_;
        lock.unlock();
        if (p.work.size() > kCompactAt)
            Compact(p.work);
        std::string why;
        const bool ok = Attempt(p.work, why);
        if (ok)
            Apply(p.work);
        lock.lock();
        ++attempts_;
        attempted_ = p.workThrough;
        if (ok) {
            durable_ = p.workThrough;
            p.work.Reset();
            rewriteDue_ = false;
            changedSinceBackup_ = true;
            diskChanges_.fetch_add(1, std::memory_order_acq_rel);
            if (p.failing)
                Say(Log::Level::Info,
                    "preferences are being saved to " + settings_.path.string() + " again");
            p.failing = false;
            error_.clear();
        } else {
            error_ = "could not save preferences to " + settings_.path.string() + ": " + why;
            // Every retry fails the same way; one line says it started.
            if (!p.failing)
                Say(Log::Level::Error,
                    error_ + "; the game goes on, keeping what is unsaved, and tries again");
            p.failing = true;
            p.retryAt = Clock::now() + kRetryDelay;
        }
        if (ok)
            NoteJournalGrowth(p, now);
        done_.notify_all();
        return Next::Did;
    }
    if (file_ && now >= p.checkpointAt) {
        lock.unlock();
        const bool ok = file_->Checkpoint();
        lock.lock();
        p.checkpointAt = ok ? Clock::time_point::max()
                            : Clock::now() + std::max<Clock::duration>(settings_.checkpointInterval,
                                                                       kRetryDelay);
        diskChanges_.fetch_add(1, std::memory_order_acq_rel);
        return Next::Did;
    }
    if (task_ && (p.work.empty() || p.failing)) {
        auto task = std::move(task_);
        task_ = nullptr;
        lock.unlock();
        const bool result = file_ ? task(*file_) : false;
        lock.lock();
        taskResult_ = result;
        ++tasksDone_;
        done_.notify_all();
        return Next::Did;
    }
    if (stop_)
        return Next::Stopped;
    // Not of a file that is gone and still to be written again: first the file, then its backup.
    const bool backupWanted = settings_.backups && settings_.backupInterval.count() > 0 &&
                              changedSinceBackup_ && p.work.empty() && !rewriteDue_ && file_;
    if (backupWanted && now >= p.nextBackup) {
        lock.unlock();
        std::string why, kept;
        const bool gotGone = !(IdentityOf(settings_.path) == identity_);
        const bool ok =
            !gotGone && RotateBackup(file_->db(), settings_.path, settings_.vfs, why, &kept);
        lock.lock();
        SayKept(kept);
        if (gotGone) {
            rewriteDue_ = true; // written again first, backed up after
            return Next::Did;
        }
        if (ok) {
            changedSinceBackup_ = false;
            diskChanges_.fetch_add(1, std::memory_order_acq_rel);
        } else if (!p.backupFailing) {
            Say(Log::Level::Warning, "could not back up the preferences: " + why);
        }
        p.backupFailing = !ok;
        p.nextBackup = Clock::now() + settings_.backupInterval;
        return Next::Did;
    }
    until = Clock::time_point::max();
    if ((!p.work.empty() || rewriteDue_) && p.failing)
        until = p.retryAt;
    if (backupWanted)
        until = std::min(until, p.nextBackup);
    if (file_)
        until = std::min(until, p.checkpointAt);
    // Anything urgent has been done by now: what is left waits for its time.
    urgent_ = false;
    // While frames keep coming the writer looks for the next one on its own, so that the frame
    // that hands it over does not pay for waking a sleeping thread; after a quiet while it
    // sleeps until woken.
    if (now - p.lastFrameAt < kKeepLooking) {
        until = std::min(until, now + kLookAgain);
        idle_ = false;
    } else {
        idle_ = true;
    }
    return Next::Wait;
}

void PrefWriter::CloseFile(std::unique_lock<std::mutex>& lock) {
    // The closing backup, of a store that holds everything this run did.
    if (settings_.backups && changedSinceBackup_ && progress_.work.empty() && file_) {
        lock.unlock();
        std::string why, kept;
        const bool ok = RotateBackup(file_->db(), settings_.path, settings_.vfs, why, &kept);
        lock.lock();
        SayKept(kept);
        if (ok) {
            changedSinceBackup_ = false;
            diskChanges_.fetch_add(1, std::memory_order_acq_rel);
        } else {
            Say(Log::Level::Warning, "could not back up the preferences: " + why);
        }
    }
    lock.unlock();
    file_.reset();
}

bool PrefWriter::Attempt(const PrefBatch& work, std::string& error) {
    const FileIdentity now = IdentityOf(settings_.path);
    if (!file_ || !(now == identity_)) {
        if (now.exists && file_) {
            // Somebody else's file at our path: neither ours to write over nor to move.
            error = "the file was replaced by another one while the game ran; not writing over it";
            LetGoOfJournal(true);
            return false;
        }
        // A file that is gone is written again with everything; its journal is of no use to
        // the new one.
        if (file_)
            LetGoOfJournal(false);
        if (!Reopen(error))
            return false;
    }
    if (!file_->Write(work, rewriteAll_ ? &committed_ : nullptr)) {
        error = file_->error();
        return false;
    }
    rewriteAll_ = false;
    return true;
}

bool PrefWriter::Reopen(std::string& error) {
    // Closing the old connection also removes the journal files the deleted file left.
    if (file_)
        framesBefore_ = file_->Frames();
    file_.reset();
    std::error_code ec;
    const fs::path folder = settings_.path.parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec);
    PrefFileOptions options;
    options.vfs = settings_.vfs;
    PrefFileRead read = ReadPrefFile(settings_.path, options);
    if (read.failure != PrefFileFailure::None) {
        error = "the file is gone and cannot be made again (" + read.reason + ")";
        return false;
    }
    auto file = std::make_unique<PrefFile>(std::move(read.db), settings_.path);
    if (!file->error().empty()) {
        error = file->error();
        return false;
    }
    file->CarryFrames(framesBefore_);
    file_ = std::move(file);
    identity_ = IdentityOf(settings_.path);
    rewriteAll_ = true;
    journalLetGo_ = false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read.journalWarning.empty())
        Say(Log::Level::Warning, read.journalWarning);
    Say(Log::Level::Warning, "preference file " + settings_.path.string() +
                                 " was gone; writing it again with all of this run's progress");
    return true;
}

void PrefWriter::NoteJournalGrowth(Progress& p, Clock::time_point now) {
    if (!file_)
        return;
    if (file_->journalFrames() >= kCheckpointPages)
        p.checkpointAt = now;
    else if (p.checkpointAt == Clock::time_point::max() && settings_.checkpointInterval.count() > 0)
        p.checkpointAt = now + settings_.checkpointInterval;
}

void PrefWriter::LetGoOfJournal(bool replaced) {
    if (journalLetGo_)
        return;
    journalLetGo_ = true;
    const std::string done = file_->LetGoOfJournal(replaced);
    if (done.empty() || !replaced)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    Say(Log::Level::Warning, "preference file " + settings_.path.string() +
                                 " was replaced by another one while the game ran; " + done);
}

void PrefWriter::Apply(const PrefBatch& work) {
    if (work.clearAll())
        committed_.clear();
    for (const PrefBatch::Change& c : work) {
        auto it = committed_.find(c.key);
        if (c.erase) {
            if (it != committed_.end())
                newKeys_.Erase(committed_, it);
        } else if (it == committed_.end()) {
            newKeys_.Insert(committed_, c.key, c.value);
        } else {
            it->second = c.value;
        }
    }
}

} // namespace engine
