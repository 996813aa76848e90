#pragma once

#include "engine/prefs/PrefStore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The writes of one frame, or of several in frame order, on their way to the file: when
// `clearAll`, every stored key goes first; then each change in turn, a later change of a key
// overriding an earlier one. Its slots keep their memory when it is emptied, so handing frame
// after frame over allocates nothing once the batch has grown to the game's size.
class PrefBatch {
public:
    struct Change {
        std::string key;
        PrefValue value;
        bool erase = false;
    };

    PrefBatch() = default;
    PrefBatch(std::size_t changes, std::size_t keyRoom) { Reserve(changes, keyRoom); }

    bool empty() const { return !clearAll_ && count_ == 0; }
    bool clearAll() const { return clearAll_; }
    std::uint64_t frames() const { return frames_; }
    const Change* begin() const { return changes_.data(); }
    const Change* end() const { return changes_.data() + count_; }
    std::size_t size() const { return count_; }

    // Room made ahead for `changes` writes of keys up to `keyRoom` characters, so that the first
    // busy frame (a purchase writes a handful of keys) does not grow the batch.
    void Reserve(std::size_t changes, std::size_t keyRoom) {
        while (changes_.size() < changes) {
            changes_.emplace_back();
            changes_.back().key.reserve(keyRoom);
        }
    }
    // Every key deleted, in this batch's place in the order: what came before no longer counts.
    void ClearAll() {
        clearAll_ = true;
        count_ = 0;
    }
    // A key written (or, with no value, deleted).
    void Add(std::string_view key, const PrefValue* value) {
        if (count_ == changes_.size())
            changes_.emplace_back();
        Change& c = changes_[count_++];
        c.key.assign(key.data(), key.size());
        c.erase = value == nullptr;
        if (value)
            c.value = *value;
    }
    // One more frame's writes are in.
    void EndFrame() { ++frames_; }
    // The writes of later frames, after these.
    void Append(const PrefBatch& later) {
        if (later.clearAll_)
            ClearAll();
        for (const Change& c : later)
            Add(c.key, c.erase ? nullptr : &c.value);
        frames_ += later.frames_;
    }
    void Reset() {
        clearAll_ = false;
        count_ = 0;
        frames_ = 0;
    }

private:
    bool clearAll_ = false;
    std::vector<Change> changes_; // the first count_ are in use
    std::size_t count_ = 0;
    std::uint64_t frames_ = 0;
};

} // namespace engine
