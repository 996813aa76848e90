#pragma once

#include <cstdint>

namespace app {

// When a page copies its store out of memory to the browser's lasting storage (IndexedDB). The
// store's files live in memory, where each frame's commit costs nothing; a copy is one
// asynchronous transaction of every changed file. After a frame that changed the files, a copy
// starts at once when none ran within the last second, else a second after the last one began,
// so a purchase is kept within about a second while a busy game copies once a second at most.
// When the page is hidden or closed a copy starts at once. Copies never overlap: what changes
// during one is copied by the next. The first frame always copies: opening the store may have
// made, repaired or backed up its files before the count began.
class StoreFlush {
public:
    explicit StoreFlush(double interval = 1.0) : interval_(interval) {}

    // After a frame, with the store's count of disk changes and the time in seconds: true when a
    // copy is to start now.
    bool AfterFrame(std::uint64_t diskChanges, double now);
    // The page is being hidden or closed: true when a copy is to start now; when one is already
    // running, the next starts as soon as it ends.
    bool Hidden(std::uint64_t diskChanges, double now);
    // The running copy has ended; true when the next is to start now (the page was hidden while
    // it ran and has changed since, or it failed and the page is hidden).
    bool Finished(bool ok, std::uint64_t diskChanges, double now);

    bool copying() const { return copying_; }
    // Whether everything changed up to `diskChanges` is in lasting storage.
    bool Kept(std::uint64_t diskChanges) const { return !copying_ && kept_ == diskChanges; }

private:
    bool Start(std::uint64_t diskChanges, double now);

    double interval_;
    bool copying_ = false;
    bool urgent_ = false; // the page went away during a copy
    std::uint64_t copyingUpTo_ = 0;
    std::uint64_t kept_ = ~std::uint64_t{0}; // the changes the last good copy covered; none yet
    double lastStart_ = -1e300;
};

} // namespace app
