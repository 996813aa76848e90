#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// Components of one kind that a frame stage calls, kept in creation order (by sequence) so that
// every frame handles them in the same order. Adding and removing keep the order; the storage
// is kept, so a list that has grown allocates nothing more.
template <class T> class SequencedList {
public:
    void Add(T* item) {
        auto it = std::lower_bound(items_.begin(), items_.end(), item, Before);
        if (it == items_.end() || *it != item)
            items_.insert(it, item);
    }
    void Remove(T* item) {
        auto it = std::lower_bound(items_.begin(), items_.end(), item, Before);
        if (it != items_.end() && *it == item)
            items_.erase(it);
    }
    bool Contains(const T* item) const {
        return std::binary_search(items_.begin(), items_.end(), const_cast<T*>(item), Before);
    }
    void Reserve(size_t n) { items_.reserve(n); }
    const std::vector<T*>& items() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    // Calls `f` on each item in order while `f` may add and remove items: an item added behind
    // the one being called gets its call in this walk, one added ahead of it does not, and one
    // removed before its turn is not called.
    template <class F> void Walk(F&& f) {
        for (size_t i = 0; i < items_.size();) {
            T* item = items_[i];
            const uint64_t seq = item->sequence();
            f(item);
            if (i < items_.size() && items_[i] == item)
                ++i;
            else // the list changed under the call: carry on after this item's place
                i = static_cast<size_t>(
                    std::upper_bound(items_.begin(), items_.end(), seq,
                                     [](uint64_t s, const T* x) { return s < x->sequence(); }) -
                    items_.begin());
        }
    }

private:
    static bool Before(const T* a, const T* b) { return a->sequence() < b->sequence(); }
    std::vector<T*> items_;
};

} // namespace engine
