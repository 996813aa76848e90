#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <vector>

namespace engine {

// Where game objects and components live. A start-up makes some fourteen thousand of them, one
// heap block each: through the general allocator, in a process with more than one thread, a
// block costs about 180 instructions, a fifth of a start-up's main thread. Here a block of a
// size met before comes off that size's free list, or else off the end of a slab, in a few
// instructions, and a freed block waits on its size's list for the next object of that size.
// Slabs are never handed back: objects come and go in play (pooled pieces, customers), the
// number alive stays within what start-up and play have already needed.
//
// Thread-safe (objects are built on the main thread, but nothing here relies on it). Blocks
// larger than kLargest, and every block in a build with the address checker (which must see each
// object's own block to find use after free and leaks), come from the general allocator.
class ObjectArena {
public:
    static constexpr std::size_t kLargest = 1024;

    static void* Allocate(std::size_t bytes);
    // `bytes` as given to Allocate.
    static void Free(void* block, std::size_t bytes) noexcept;
    // False in a build with the address checker: every block is the general allocator's.
    static bool enabled();
    // Blocks handed out from the arena so far (not those passed on to the general allocator):
    // what counts the heap's allocations counts these too.
    static long long blocksTaken();
};

// Gives a class and everything derived from it blocks from the arena.
// (A type aligned beyond 16 bytes keeps the general allocator's aligned blocks.)
#define BEANTOBAR_ARENA_ALLOCATED                                                                  \
    static void* operator new(std::size_t bytes) {                                                 \
        return ::engine::ObjectArena::Allocate(bytes);                                             \
    }                                                                                              \
    static void operator delete(void* block, std::size_t bytes) noexcept {                         \
        ::engine::ObjectArena::Free(block, bytes);                                                 \
    }                                                                                              \
    static void* operator new(std::size_t bytes, std::align_val_t align) {                         \
        return ::operator new(bytes, align);                                                       \
    }                                                                                              \
    static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept {       \
        ::operator delete(block, align);                                                           \
    }

// Storage from the arena for a standard container: the lists every object keeps (its children,
// its components) are made as often as the objects, and would cost a general block each.
template <class T> struct ArenaAllocator {
    static_assert(alignof(T) <= 16, "the arena aligns its blocks to 16 bytes");
    using value_type = T;

    ArenaAllocator() noexcept = default;
    template <class U> ArenaAllocator(const ArenaAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(ObjectArena::Allocate(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { ObjectArena::Free(block, n * sizeof(T)); }

    template <class U> bool operator==(const ArenaAllocator<U>&) const noexcept { return true; }
};

template <class T> using ArenaVector = std::vector<T, ArenaAllocator<T>>;

} // namespace engine
