#pragma once

#include "engine/physics/Collider.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace engine {

// What a move ran into. The world has no floors or ceilings to hit, so only the sides count.
enum class CollisionFlags : uint8_t { None = 0, Sides = 1 };

// Moves a walking body (the player) by a displacement, stopped by solid colliders and sliding
// along them. Its body is an upright capsule (`radius`, `height`, around `center`) that also
// counts as a solid collider for triggers, so the player walks into pads and zones with no other
// collider of its own.
//
// Switched off (enabled false), the controller does nothing at all: Move neither moves nor
// collides, and its body leaves the triggers it was in without an exit. That is the moment to
// place the character directly through its transform (a teleport); switched on again, it takes
// up from where the transform now is.
//
// Blocking happens on the ground plane only: the vertical part of a displacement is applied as
// it is. Solid colliders on the character's own object or below it never block it.
class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    // `center` (from Collider) places the capsule relative to the object's origin.

    CharacterController() : Collider(true) {}

    // Moves the object by `motion` in world units; returns whether a side hit held it back.
    CollisionFlags Move(const glm::vec3& motion);
    CollisionFlags collisionFlags() const { return flags_; }

    WorldShape worldShape() const override;
    std::string TypeName() const override { return "CharacterController"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

protected:
    bool GetShapeValues(ShapeValues& out) const override;

private:
    CollisionFlags flags_ = CollisionFlags::None;
};

} // namespace engine
