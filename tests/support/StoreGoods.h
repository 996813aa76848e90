#pragma once

#include "engine/prefs/PrefStore.h"

#include <ostream>
#include <string>
#include <string_view>

namespace testing_support {

// What the store holds under every key that starts with `prefix`, added up; with `asPieces`
// each non-zero value counts as one (a carried slot holds a kind, not a count).
inline int StoredUnder(const engine::PrefStore& s, std::string_view prefix, bool asPieces = false) {
    int sum = 0;
    for (const std::string& key : s.Keys())
        if (key.compare(0, prefix.size(), prefix) == 0) {
            const int v = s.GetInt(key, 0);
            sum += asPieces ? (v != 0 ? 1 : 0) : v;
        }
    return sum;
}

// The goods the store says are in hand and on show: chocolate in the pickups' racks, on the
// shelves and carried; cocoa in the trees' crates and the crates carried (a farmer's is always
// a full one of 10). The intake's cocoa is its own key, "COCOANUM".
struct StoredGoods {
    int chocolate = 0;
    int cocoa = 0;
    bool operator==(const StoredGoods&) const = default;
};

inline void PrintTo(const StoredGoods& g, std::ostream* os) {
    *os << g.chocolate << " chocolate, " << g.cocoa << " cocoa";
}

inline StoredGoods GoodsIn(const engine::PrefStore& s) {
    return {StoredUnder(s, "DISPLAYCHOCOLATE") + StoredUnder(s, "SHELFCHOCOLATE") +
                StoredUnder(s, "PORTERCARRY") + StoredUnder(s, "PLAYERCARRYCHOCOLATE", true),
            StoredUnder(s, "CRATECOCOA") + s.GetInt("PLAYERCARRYCOCOA", 0) +
                10 * StoredUnder(s, "FARMERCARRY")};
}

} // namespace testing_support
