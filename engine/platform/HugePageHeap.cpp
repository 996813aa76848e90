#include "engine/platform/HugePageHeap.h"

#include "engine/platform/Sanitizers.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace engine {

#if defined(BEANTOBAR_ADDRESS_CHECKED) || !defined(__GLIBC__)

bool HugePageHeap::Prepare(std::size_t) {
    return false;
}

bool HugePageHeap::PrepareThread(std::size_t) {
    return false;
}

#else

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// The C library gives each further thread's heap a stretch of this size, aligned to it, and
// grows the heap inside it.
constexpr std::uintptr_t kThreadHeapSpan = std::uintptr_t{64} << 20;

std::atomic<bool> g_prepared{false};
// The unused heads of heaps (see HeadBytes), kept reachable.
std::atomic<void*> g_heads[8] = {};

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

std::uintptr_t UpToHugePage(std::uintptr_t at) {
    return (at + kHugePage - 1) & ~(kHugePage - 1);
}

bool Advise(std::uintptr_t from, std::uintptr_t to) {
    from = UpToHugePage(from);
    to &= ~(kHugePage - 1);
    return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
}

// Keeps a head block (see HeadBytes) for good, reachable.
void Keep(void* head) {
    for (auto& slot : g_heads) {
        void* none = nullptr;
        if (head && slot.compare_exchange_strong(none, head))
            return;
    }
    std::free(head); // no slot left to keep it in: given back, and the advice still holds
}

// What is left of a heap from `top` (where it hands out its next block) up to `firstHuge`, the
// first huge page advised, would be handed out first, page by page. A block of this size that
// is never freed keeps it out of use: it is never written, so it costs address space and no
// memory. Zero when too little is left to matter.
std::size_t HeadBytes(std::uintptr_t top, std::uintptr_t firstHuge) {
    return firstHuge > top + 4096 ? firstHuge - top - 256 : 0;
}

} // namespace

bool HugePageHeap::Prepare(std::size_t reserve) {
    // The heap grows by `reserve` whenever it grows, and never gives the tail back: a game's
    // heap only grows while it plays, and giving pages back only to fault them in again costs.
    // Blocks up to the reserve come from the heap too, so the big ones (files read whole, the
    // navigation mesh) share its pages instead of an mmap each.
    if (mallopt(M_TOP_PAD, static_cast<int>(reserve)) == 0 ||
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(reserve * 2)) == 0 ||
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(reserve)) == 0)
        return false;
    // One block bigger than what is left at the top makes the heap grow now, by the reserve.
    const std::uintptr_t before = Address(sbrk(0));
    void* block = std::malloc(mallinfo2().keepcost + 4096);
    const std::uintptr_t after = Address(sbrk(0));
    if (!block || after <= before || !Advise(before, after)) {
        std::free(block);
        return false;
    }
    // Shrunk in place, the block becomes the head kept out of use; the rest is the free top.
    if (const std::size_t head = HeadBytes(Address(block), UpToHugePage(before)))
        Keep(std::realloc(block, head));
    else
        std::free(block);
    g_prepared = true;
    return true;
}

bool HugePageHeap::PrepareThread(std::size_t reserve) {
    if (!g_prepared || reserve + kHugePage > kThreadHeapSpan / 2)
        return false;
    // Where this thread's heap stands: the stretch its first block lies in.
    void* probe = std::malloc(64);
    if (!probe)
        return false;
    const std::uintptr_t top = Address(probe);
    std::free(probe);
    // Advised before the heap grows into it, so no small page is ever placed there. The part of
    // the stretch the heap has not reached yet is advised too: it keeps the advice as it grows.
    if (!Advise(top, (top & ~(kThreadHeapSpan - 1)) + kThreadHeapSpan))
        return false;
    if (const std::size_t head = HeadBytes(top, UpToHugePage(top)))
        Keep(std::malloc(head)); // where the probe was, at the heap's top
    // One block of the reserve makes the heap grow by that much at once (a heap that grows page
    // by page never holds a whole huge page in one piece); freed, it stays the heap's free top,
    // as Prepare keeps heaps from shrinking.
    void* block = std::malloc(reserve);
    const bool grown = block != nullptr;
    std::free(block);
    return grown;
}

#endif

} // namespace engine
