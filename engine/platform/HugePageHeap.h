#pragma once

#include <cstddef>

namespace engine {

// Start-up builds the whole world at once: several megabytes of small objects, each 4 KiB page of
// it taken by a fault of its own (about 1,800 of them, a third of a headless start's time on a
// virtual machine). Prepare, called first thing in main(), grows the heap once by `reserve`
// bytes and asks the kernel to back that stretch with 2 MiB pages where it can, so the world
// lands in a handful of faults; PrepareThread does the same for the heap of a thread that builds
// much (the template read-ahead), once Prepare has run.
//
// The kernel decides: with transparent huge pages off, or memory too fragmented, nothing changes
// but the heap growing in bigger steps. A build with the address checker keeps its own allocator
// and leaves this out; so does a process whose main() never asked (the tests).
class HugePageHeap {
public:
    static constexpr std::size_t kDefaultReserve = std::size_t{32} << 20;
    static constexpr std::size_t kThreadReserve = std::size_t{16} << 20;

    // True when the heap was grown and the huge-page advice taken.
    static bool Prepare(std::size_t reserve = kDefaultReserve);
    // For the calling thread's own heap, before it allocates much; true when advised.
    static bool PrepareThread(std::size_t reserve = kThreadReserve);
};

} // namespace engine
