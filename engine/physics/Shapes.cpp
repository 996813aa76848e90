/*
 * Builds upright world-space volumes from a transform and a collider's sizes, and tests them
 * against each other. Heights are handled apart from the ground plane: vertical extents are
 * compared as intervals, and the rest is 2D geometry in x and z. Overlaps picks the test by the
 * two kinds, while the bounds serve as a coarser check beforehand. The exact tests use strict
 * comparisons, so touching shapes stay apart.
 */
#include "engine/physics/Shapes.h"

#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

glm::vec3 AbsScale(const Transform& t) {
    // A mirrored object has negative scales; sizes need only their magnitude.
    return glm::abs(t.lossyScale());
}

// The object's yaw (its world Euler y) as the direction of its x axis on the ground plane.
glm::vec2 YawAxisX(const Transform& t) {
    const float yaw = glm::radians(Transform::QuatToEuler(t.rotation()).y);
    return {std::cos(yaw), -std::sin(yaw)};
}

// Distance between two spans given as centre and half length, 0 when they meet. Centre 0 with half
// 1 against centre 5 with half 2 gives 3 - 1 = 2.
float Interval(float centerA, float halfA, float centerB, float halfB) {
    return std::max(
        {0.0f, (centerA - halfA) - (centerB + halfB), (centerB - halfB) - (centerA + halfA)});
}

float HalfHeight(const WorldShape& s) {
    return s.kind == WorldShape::Kind::Box ? s.halfExtents.y : s.halfSegment;
}

bool CapsuleCapsule(const WorldShape& a, const WorldShape& b) {
    const glm::vec2 d{b.center.x - a.center.x, b.center.z - a.center.z};
    const float gap = Interval(a.center.y, a.halfSegment, b.center.y, b.halfSegment);
    const float r = a.radius + b.radius;
    // Both segments are vertical, so the ground distance and the height gap are perpendicular and
    // give the shortest distance between them. Radii of 0.5 at distance 1 compare 1 < 1: only
    // touching. The second case below lets two points in the same place count.
    const float d2 = glm::dot(d, d) + gap * gap;
    return d2 < r * r || (d2 == 0.0f && r == 0.0f);
}

bool CapsuleBox(const WorldShape& c, const WorldShape& box) {
    const glm::vec2 d{c.center.x - box.center.x, c.center.z - box.center.z};
    // In the box's own axes the distance outside is taken per side, 0 within it: half extent 1 and
    // offset 1.5 leave 0.5.
    const glm::vec2 q{glm::dot(d, box.axisX), glm::dot(d, box.axisZ())};
    const float dx = std::max(std::abs(q.x) - box.halfExtents.x, 0.0f);
    const float dz = std::max(std::abs(q.y) - box.halfExtents.z, 0.0f);
    const float gap = Interval(c.center.y, c.halfSegment, box.center.y, box.halfExtents.y);
    const float d2 = dx * dx + dz * dz + gap * gap;
    // A point-sized capsule inside the box still counts as inside.
    return d2 < c.radius * c.radius || (d2 == 0.0f && c.radius == 0.0f);
}

bool BoxBox(const WorldShape& a, const WorldShape& b) {
    if (std::abs(b.center.y - a.center.y) >= a.halfExtents.y + b.halfExtents.y)
        return false;
    const glm::vec2 d{b.center.x - a.center.x, b.center.z - a.center.z};
    // Separating axes: two rectangles are apart exactly when their projections are apart along a
    // side direction of one of them. ra and rb are the half widths projected on that direction.
    const glm::vec2 axes[4] = {a.axisX, a.axisZ(), b.axisX, b.axisZ()};
    for (const glm::vec2& l : axes) {
        const float ra = a.halfExtents.x * std::abs(glm::dot(a.axisX, l)) +
                         a.halfExtents.z * std::abs(glm::dot(a.axisZ(), l));
        const float rb = b.halfExtents.x * std::abs(glm::dot(b.axisX, l)) +
                         b.halfExtents.z * std::abs(glm::dot(b.axisZ(), l));
        if (std::abs(glm::dot(d, l)) >= ra + rb)
            return false;
    }
    return true;
}

} // namespace

glm::vec3 WorldShape::boundsMin() const {
    if (kind == Kind::Capsule)
        return center - glm::vec3(radius, halfSegment + radius, radius);
    const glm::vec2 z = axisZ();
    // Half widths of the turned box along world x and z. Half extents of 1 at a yaw of 45 degrees
    // give about 0.707 + 0.707 = 1.414.
    const glm::vec3 e{std::abs(axisX.x) * halfExtents.x + std::abs(z.x) * halfExtents.z,
                      halfExtents.y,
                      std::abs(axisX.y) * halfExtents.x + std::abs(z.y) * halfExtents.z};
    return center - e;
}

glm::vec3 WorldShape::boundsMax() const {
    // The volume is symmetric about its centre, so the upper corner mirrors the lower.
    return center + (center - boundsMin());
}

WorldShape MakeBox(const Transform& t, const glm::vec3& center, const glm::vec3& size) {
    WorldShape s;
    s.kind = WorldShape::Kind::Box;
    s.center = t.TransformPoint(center);
    s.halfExtents = glm::abs(size) * AbsScale(t) * 0.5f;
    s.axisX = YawAxisX(t);
    return s;
}

WorldShape MakeSphere(const Transform& t, const glm::vec3& center, float radius) {
    const glm::vec3 sc = AbsScale(t);
    WorldShape s;
    s.center = t.TransformPoint(center);
    // The largest scale keeps it a sphere under uneven scaling: radius 0.5 at scale (1, 2, 3)
    // becomes 1.5.
    s.radius = std::abs(radius) * std::max({sc.x, sc.y, sc.z});
    return s;
}

WorldShape MakeCapsule(const Transform& t, const glm::vec3& center, float radius, float height) {
    const glm::vec3 sc = AbsScale(t);
    WorldShape s;
    s.center = t.TransformPoint(center);
    s.radius = std::abs(radius) * std::max(sc.x, sc.z);
    // The caps take a radius off each end: height 2 and radius 0.5 at scale 1 leave 0.5. Height
    // 0.6 would give -0.2, so it becomes 0, a sphere taller than the height asked for.
    s.halfSegment = std::max(0.0f, std::abs(height) * sc.y * 0.5f - s.radius);
    return s;
}

bool BoundsOverlap(const WorldShape& a, const WorldShape& b) {
    const glm::vec3 amin = a.boundsMin(), amax = a.boundsMax();
    const glm::vec3 bmin = b.boundsMin(), bmax = b.boundsMax();
    // Touching bounds pass, so this only rules pairs out; Overlaps has the last word.
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y &&
           amin.z <= bmax.z && bmin.z <= amax.z;
}

bool Overlaps(const WorldShape& a, const WorldShape& b) {
    using K = WorldShape::Kind;
    if (a.kind == K::Capsule && b.kind == K::Capsule)
        return CapsuleCapsule(a, b);
    if (a.kind == K::Box && b.kind == K::Box)
        return BoxBox(a, b);
    // One of each kind is left here, and CapsuleBox needs the capsule first.
    return a.kind == K::Capsule ? CapsuleBox(a, b) : CapsuleBox(b, a);
}

float VerticalGap(const WorldShape& capsule, const WorldShape& other) {
    return Interval(capsule.center.y, capsule.halfSegment, other.center.y, HalfHeight(other));
}

} // namespace engine
