#pragma once

#include <glm/glm.hpp>

namespace game {

// A hired worker that fetches a tree's full crate (a farmer). The crate by the tree finds it on
// the body that walks into the crate's volume and offers it the crate.
class CrateFetcher {
public:
    virtual ~CrateFetcher() = default;
    // Walking to this crate to take it.
    virtual bool FetchesCrate() const = 0;
    // The crate flies from `startPos` onto the worker's back.
    virtual void AddBox(const glm::vec3& startPos) = 0;
};

} // namespace game
