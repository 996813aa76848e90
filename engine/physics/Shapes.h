#pragma once

#include <glm/glm.hpp>

namespace engine {

class Transform;

// A collider's placement in the world, as the overlap tests see it. Two kinds cover every
// collider: an upright capsule (a sphere is a capsule without a segment) and a box standing
// upright, turned about y only. The world of this game is flat and nothing in it tilts a volume,
// so a box follows its object's yaw and ignores pitch and roll, and a capsule always stands
// along the world's y.
struct WorldShape {
    enum class Kind { Capsule, Box };
    Kind kind = Kind::Capsule;
    glm::vec3 center{0.0f};
    float radius = 0.0f;         // capsule
    float halfSegment = 0.0f;    // capsule: half the distance between the centres of its caps
    glm::vec3 halfExtents{0.0f}; // box, along its own axes
    // Box: its x axis on the ground plane as (x, z). Its z axis is this turned a quarter to the
    // left, (-axisX.y, axisX.x), following the yaw convention (a positive yaw turns clockwise).
    glm::vec2 axisX{1.0f, 0.0f};

    glm::vec2 axisZ() const { return {-axisX.y, axisX.x}; }
    glm::vec3 boundsMin() const;
    glm::vec3 boundsMax() const;
};

// Shapes in world space from a collider's own values and its object's placement: the centre
// offset goes through the object's whole transform; sizes take the size of the lossy scale.
WorldShape MakeBox(const Transform& t, const glm::vec3& center, const glm::vec3& size);
WorldShape MakeSphere(const Transform& t, const glm::vec3& center, float radius);
// A capsule standing along y, `height` from the bottom of one cap to the top of the other; the
// radius takes the larger of the x and z scales, the height the y scale.
WorldShape MakeCapsule(const Transform& t, const glm::vec3& center, float radius, float height);

// True when the two shapes share volume; shapes that only touch do not overlap.
bool Overlaps(const WorldShape& a, const WorldShape& b);
bool BoundsOverlap(const WorldShape& a, const WorldShape& b);

// The vertical gap between a capsule's segment and another shape's vertical extent (its segment
// or its box), 0 when they share heights.
float VerticalGap(const WorldShape& capsule, const WorldShape& other);

} // namespace engine
