#pragma once

#include "engine/platform/Threads.h"

#include <filesystem>

namespace testing_support {

// While it lives the engine runs as on a platform without threads (a page in a browser): the
// store's writer, the template read-ahead and the navigation's tile builders do their work in
// the caller.
struct NoThreads {
    NoThreads() { engine::Threads::SetAvailable(false); }
    ~NoThreads() { engine::Threads::SetAvailable(true); }
    NoThreads(const NoThreads&) = delete;
    NoThreads& operator=(const NoThreads&) = delete;
};

// How many threads this process runs now.
inline int RunningThreads() {
    int n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace testing_support
