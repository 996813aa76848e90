#pragma once

#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace game {

// A first-in-first-out list on one growing buffer used as a ring. Once it has grown to the most
// items it ever held, pushing and popping allocate nothing, however long they go on; a deque
// would free and take a block every few dozen pushes and pops.
template <class T> class RingQueue {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    // The item pushed longest ago; the queue must not be empty.
    T& front() {
        assert(count_ > 0);
        return slots_[head_];
    }
    const T& front() const {
        assert(count_ > 0);
        return slots_[head_];
    }

    void push_back(T value) {
        if (count_ == slots_.size())
            Grow();
        slots_[(head_ + count_) & (slots_.size() - 1)] = std::move(value);
        ++count_;
    }

    // Drops the front item; the queue must not be empty.
    void pop_front() {
        assert(count_ > 0);
        slots_[head_] = T{};
        head_ = (head_ + 1) & (slots_.size() - 1);
        --count_;
    }

    // Room for `n` items, so that pushing up to that many allocates nothing.
    void reserve(std::size_t n) {
        while (slots_.size() < n)
            Grow();
    }

    void clear() {
        slots_.clear();
        head_ = 0;
        count_ = 0;
    }

private:
    // The buffer's size stays a power of two, so wrapping is a mask. Items move over in queue
    // order, the front landing at the start.
    void Grow() {
        std::vector<T> bigger(slots_.empty() ? 4 : slots_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i)
            bigger[i] = std::move(slots_[(head_ + i) & (slots_.size() - 1)]);
        slots_.swap(bigger);
        head_ = 0;
    }

    std::vector<T> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

} // namespace game
