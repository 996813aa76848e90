#include "engine/core/ObjectArena.h"

#include "engine/platform/Sanitizers.h"

#include <array>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace engine {

namespace {

constexpr std::size_t kStep = 16; // every block is aligned to it, as the general allocator's are
constexpr std::size_t kClasses = ObjectArena::kLargest / kStep;
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;

struct FreeBlock {
    FreeBlock* next;
};

// Held for a handful of instructions, and in practice by one thread: a flag spun on costs a
// tenth of a mutex.
class SpinLock {
public:
    void lock() noexcept {
        if (busy_.exchange(true, std::memory_order_acquire)) [[unlikely]]
            Wait();
    }
    void unlock() noexcept { busy_.store(false, std::memory_order_release); }

private:
    [[gnu::noinline]] void Wait() noexcept {
        do
            std::this_thread::yield();
        while (busy_.exchange(true, std::memory_order_acquire));
    }

    std::atomic<bool> busy_{false};
};

struct Arena {
    SpinLock mutex;
    std::array<FreeBlock*, kClasses> free{};
    char* slabAt = nullptr; // the unused rest of the current slab
    char* slabEnd = nullptr;
    std::vector<void*> slabs;        // kept reachable, never freed
    std::atomic<long long> taken{0}; // written under the lock, read by anyone

    void* Take(std::size_t bytes) {
        const std::size_t k = (bytes + kStep - 1) / kStep - 1;
        std::lock_guard lock(mutex);
        taken.store(taken.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (FreeBlock* b = free[k]) {
            free[k] = b->next;
            return b;
        }
        const std::size_t size = (k + 1) * kStep;
        if (static_cast<std::size_t>(slabEnd - slabAt) < size) [[unlikely]]
            NewSlab();
        void* block = slabAt;
        slabAt += size;
        return block;
    }
    // Once every 64 KiB: kept out of line, so that taking a block stays a handful of
    // instructions with no registers to save.
    [[gnu::noinline]] void NewSlab() {
        slabs.reserve(slabs.size() + 1); // so the slab, once made, is surely listed
        slabAt = static_cast<char*>(::operator new (kSlabBytes, std::align_val_t{kStep}));
        slabEnd = slabAt + kSlabBytes;
        slabs.push_back(slabAt);
    }
    void Give(void* block, std::size_t bytes) noexcept {
        const std::size_t k = (bytes + kStep - 1) / kStep - 1;
        std::lock_guard lock(mutex);
        auto* b = static_cast<FreeBlock*>(block);
        b->next = free[k];
        free[k] = b;
    }
};

// Never destroyed: objects may still be freed by the last destructors that run at exit.
[[gnu::always_inline]] inline Arena& TheArena() {
    static auto* arena = new Arena();
    return *arena;
}

} // namespace

void* ObjectArena::Allocate(std::size_t bytes) {
#ifndef BEANTOBAR_ADDRESS_CHECKED
    if (bytes != 0 && bytes <= kLargest)
        return TheArena().Take(bytes);
#endif
    return ::operator new(bytes);
}

long long ObjectArena::blocksTaken() {
    return TheArena().taken.load(std::memory_order_relaxed);
}

bool ObjectArena::enabled() {
#ifdef BEANTOBAR_ADDRESS_CHECKED
    return false;
#else
    return true;
#endif
}

void ObjectArena::Free(void* block, std::size_t bytes) noexcept {
    if (!block)
        return;
#ifndef BEANTOBAR_ADDRESS_CHECKED
    if (bytes != 0 && bytes <= kLargest) {
        TheArena().Give(block, bytes);
        return;
    }
#else
    (void)bytes;
#endif
    ::operator delete(block); // the unsized form: not every compiler declares the sized one
}

} // namespace engine
