#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace engine::audio {

// A fixed ring from one thread to one other: the game pushes, the audio callback pops. Neither
// side waits, locks or allocates; a push into a full ring is refused (and counted by the
// caller), since a sound that comes late is worse than one that never comes.
template <class T, size_t Capacity> class CommandRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "the capacity is a power of two");

public:
    bool Push(const T& item) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == Capacity)
            return false;
        items_[head & (Capacity - 1)] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    bool Pop(T& item) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire))
            return false;
        item = items_[tail & (Capacity - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    static constexpr size_t capacity() { return Capacity; }

private:
    std::array<T, Capacity> items_{};
    // Apart, so the two threads do not share a cache line.
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

} // namespace engine::audio
