#pragma once

#include <glm/glm.hpp>

namespace game {

// A hired worker that brings crates of cocoa to the intake (a farmer). The intake finds it on
// the body that walks into the drop zone.
class CocoaCourier {
public:
    virtual ~CocoaCourier() = default;
    // On its way with a crate it has not tipped yet.
    virtual bool BringsCrate() const = 0;
    // Tips the crate: the pods fly to `endPos` and the worker goes back for more.
    virtual void UseBox(const glm::vec3& endPos) = 0;
};

} // namespace game
