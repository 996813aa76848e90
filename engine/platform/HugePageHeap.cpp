#include "engine/platform/HugePageHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define BEANTOBAR_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BEANTOBAR_OWN_ALLOCATOR 1
#endif
#endif

namespace engine {

#if !defined(BEANTOBAR_OWN_ALLOCATOR) && defined(__GLIBC__)
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// The C library gives each further thread's heap a stretch of this size, aligned to it, and
// grows the heap inside it.
constexpr std::uintptr_t kThreadHeapSpan = std::uintptr_t{64} << 20;

std::atomic<bool> g_prepared{false};
void* g_head = nullptr;
// The unused heads of threads' heaps (see PrepareThread), kept reachable.
std::atomic<void*> g_threadHeads[8] = {};

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}

bool Advise(std::uintptr_t from, std::uintptr_t to) {
    from = (from + kHugePage - 1) & ~(kHugePage - 1);
    to &= ~(kHugePage - 1);
    return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
}

} // namespace
#endif

bool HugePageHeap::Prepare(std::size_t reserve) {
#if defined(BEANTOBAR_OWN_ALLOCATOR) || !defined(__GLIBC__)
    (void)reserve;
    return false;
#else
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
    std::free(block);
    if (!block || after <= before || !Advise(before, after))
        return false;
    // What is left below the first whole huge page would be handed out first, page by page. A
    // block that is never freed keeps it out of use: it is never written, so it costs address
    // space and no memory.
    const std::uintptr_t firstHuge = (before + kHugePage - 1) & ~(kHugePage - 1);
    if (firstHuge > Address(block) + 4096)
        g_head = std::malloc(firstHuge - Address(block) - 64);
    g_prepared = true;
    return true;
#endif
}

bool HugePageHeap::PrepareThread(std::size_t reserve) {
#if defined(BEANTOBAR_OWN_ALLOCATOR) || !defined(__GLIBC__)
    (void)reserve;
    return false;
#else
    if (!g_prepared || reserve + kHugePage > kThreadHeapSpan / 2)
        return false;
    // Where this thread's heap stands: the stretch its first block lies in.
    void* probe = std::malloc(64);
    if (!probe)
        return false;
    const std::uintptr_t span = Address(probe) & ~(kThreadHeapSpan - 1);
    const std::uintptr_t firstHuge = (Address(probe) + kHugePage - 1) & ~(kHugePage - 1);
    std::free(probe);
    // Advised before the heap grows into it, so no small page is ever placed there. The part of
    // the stretch the heap has not reached yet is advised too: it keeps the advice as it grows.
    if (!Advise(firstHuge, span + kThreadHeapSpan))
        return false;
    // As in Prepare, what is left below the first whole huge page is kept out of use...
    void* head = nullptr;
    if (firstHuge > Address(probe) + 4096) {
        head = std::malloc(firstHuge - Address(probe) - 256);
        for (auto& slot : g_threadHeads) {
            void* none = nullptr;
            if (head && slot.compare_exchange_strong(none, head)) {
                head = nullptr;
                break;
            }
        }
        std::free(head); // no slot left to keep it in: given back, and the advice still holds
    }
    // ...and one block of the reserve makes the heap grow by that much at once (a heap that grows
    // page by page never holds a whole huge page in one piece); freed, it stays the heap's free
    // top, as Prepare keeps heaps from shrinking.
    void* block = std::malloc(reserve);
    std::free(block);
    return block != nullptr;
#endif
}

} // namespace engine
