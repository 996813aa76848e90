#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// What the store makes ahead: room for the writes of a busy stretch of frames and for the keys a
// game writes for the first time in play, each with room for a key this long.
inline constexpr std::size_t kPrefWritesAhead = 128;
inline constexpr std::size_t kPrefNewKeysAhead = 64;
inline constexpr std::size_t kPrefKeyRoom = 40;

// Entries of a key-to-value map made ahead of need: a key written for the first time in play (a
// purchase's first price paid, a new worker's level) takes a ready entry instead of a new one,
// so the frame it is written in allocates nothing. A deleted key's entry goes back to the stock.
// When the stock runs out, entries are made as usual.
template <class Map> class PrefKeyStock {
public:
    PrefKeyStock() = default;
    PrefKeyStock(std::size_t count, std::size_t keyRoom) { Fill(count, keyRoom); }

    // Makes `count` entries, each with room for a key of `keyRoom` characters.
    void Fill(std::size_t count, std::size_t keyRoom) {
        spare_.reserve(spare_.size() + count);
        Map scratch;
        for (std::size_t i = 0; i < count; ++i) {
            std::string key;
            key.reserve(keyRoom);
            key = std::to_string(i);
            auto made = scratch.emplace(std::move(key), typename Map::mapped_type{}).first;
            spare_.push_back(scratch.extract(made));
        }
    }

    // The entry for `key`, which `map` does not hold yet, set to `value`.
    template <class Value>
    typename Map::iterator Insert(Map& map, std::string_view key, Value&& value) {
        if (spare_.empty())
            return map.emplace(std::string(key), std::forward<Value>(value)).first;
        typename Map::node_type entry = std::move(spare_.back());
        spare_.pop_back();
        entry.key().assign(key.data(), key.size());
        entry.mapped() = std::forward<Value>(value);
        return map.insert(std::move(entry)).position;
    }

    // Takes `at` out of `map`, keeping its entry for a later key while there is room.
    void Erase(Map& map, typename Map::iterator at) {
        if (spare_.size() < spare_.capacity())
            spare_.push_back(map.extract(at));
        else
            map.erase(at);
    }

    std::size_t spare() const { return spare_.size(); }

private:
    std::vector<typename Map::node_type> spare_;
};

} // namespace engine
