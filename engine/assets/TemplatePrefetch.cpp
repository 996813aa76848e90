#include "engine/assets/TemplatePrefetch.h"

#include "engine/assets/CacheFile.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateCache.h"
#include "engine/platform/HugePageHeap.h"
#include "engine/platform/ThreadPlacement.h"
#include "engine/platform/Threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace engine {

namespace {

enum class State { Waiting, Reading, Read, Taken };

struct Entry {
    State state = State::Waiting;
    std::unique_ptr<Template> read;
};

struct ReadAhead {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> order;
    std::unordered_map<std::string, Entry> entries;
    bool stopping = false;
    std::thread thread;

    void Run() {
        HugePageHeap::PrepareThread(); // what it reads is most of a start-up's heap
        for (const std::string& path : order) {
            Entry* entry = nullptr;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
                entry = &entries[path];
                if (entry->state != State::Waiting)
                    continue; // asked for before the thread got there, or listed twice
                entry->state = State::Reading;
            }
            auto read = TemplateCache::Read(path);
            {
                std::lock_guard lock(mutex);
                entry->read = std::move(read);
                entry->state = State::Read;
            }
            changed.notify_all();
        }
    }
};

// Never destroyed, like the template cache: a thread still reading at exit is stopped by
// whoever started it (the session), and the process then ends without tearing this down.
ReadAhead& Ahead() {
    static auto* ahead = new ReadAhead();
    return *ahead;
}

} // namespace

void TemplatePrefetch::Start(std::vector<std::string> paths) {
    Stop();
    // Without a thread to read ahead on, every template is read when it is asked for.
    if (!Threads::Available())
        return;
    // Both are computed once on first use; computed here, the thread only ever reads them.
    (void)ProgramStamp();
    (void)ComponentRegistry::Fingerprint();
    ReadAhead& a = Ahead();
    std::lock_guard lock(a.mutex);
    a.order = std::move(paths);
    for (const std::string& path : a.order)
        a.entries.try_emplace(path);
    a.stopping = false;
    a.thread = StartThreadAwayFromCaller([&a] { a.Run(); });
}

void TemplatePrefetch::Stop() {
    ReadAhead& a = Ahead();
    {
        std::lock_guard lock(a.mutex);
        a.stopping = true;
    }
    if (a.thread.joinable())
        a.thread.join();
    std::lock_guard lock(a.mutex);
    a.entries.clear();
    a.order.clear();
}

std::unique_ptr<Template> TemplatePrefetch::Take(const std::string& path) {
    ReadAhead& a = Ahead();
    std::unique_lock lock(a.mutex);
    auto it = a.entries.find(path);
    if (it == a.entries.end())
        return nullptr;
    Entry& entry = it->second;
    if (entry.state == State::Waiting) {
        entry.state = State::Taken; // the caller reads it now; the thread passes it by
        return nullptr;
    }
    a.changed.wait(lock, [&] { return entry.state != State::Reading; });
    entry.state = State::Taken;
    return std::move(entry.read);
}

} // namespace engine
