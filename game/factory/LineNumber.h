#pragma once

#include "engine/core/GameObject.h"

#include <charconv>

namespace game {

// The factory's parts learn which line they belong to from the line object's name ("1".."5"),
// a fixed number of parents up.
struct LineNumber {
    // The number in the name of the ancestor `up` levels above `go`; 0 when there is none.
    static int FromAncestor(const engine::GameObject* go, int up) {
        for (int i = 0; i < up && go; ++i)
            go = go->parent();
        if (!go)
            return 0;
        int n = 0;
        const std::string& s = go->name;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
        return ec == std::errc() && end == s.data() + s.size() ? n : 0;
    }
};

} // namespace game
