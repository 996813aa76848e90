#include "engine/physics/CharacterController.h"
#include "engine/assets/JsonValues.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace engine {

namespace {

// The body stops this far short of what it touches, so that rounding never leaves it a hair
// inside and the next move does not start by pushing it out again.
constexpr float kContactOffset = 1e-4f;
// Sub-steps never longer than this share of the radius, so a fast move cannot pass through a
// thin wall.
constexpr float kStepShare = 0.25f;
constexpr int kMostSteps = 4096;
constexpr int kPushRounds = 4;
// Added to the body's reach when passing over what lies far from its path, so that rounding in
// that first look never passes over something the exact test would keep.
constexpr float kFarSlack = 0.01f;

// A solid collider as the moving body's centre sees it on the ground plane: its footprint grown
// by how far the body reaches at the heights they share.
struct Obstacle {
    WorldShape shape;
    float reach;
};

glm::vec2 Flat(const glm::vec3& v) {
    return {v.x, v.z};
}

// Moves `p` out of the obstacle, the shortest way; true when it had to.
bool PushOut(const Obstacle& o, glm::vec2& p, const glm::vec2& away) {
    const glm::vec2 c = Flat(o.shape.center);
    const glm::vec2 d = p - c;
    const float reach = o.reach;
    if (o.shape.kind == WorldShape::Kind::Capsule) {
        const float d2 = glm::dot(d, d);
        if (d2 >= reach * reach)
            return false;
        const float dist = std::sqrt(d2);
        const glm::vec2 dir = dist > 1e-6f ? d / dist : away;
        p = c + dir * (reach + kContactOffset);
        return true;
    }
    const glm::vec2 ax = o.shape.axisX, az = o.shape.axisZ();
    const glm::vec2 half{o.shape.halfExtents.x, o.shape.halfExtents.z};
    glm::vec2 q{glm::dot(d, ax), glm::dot(d, az)};
    const glm::vec2 closest = glm::clamp(q, -half, half);
    const glm::vec2 e = q - closest;
    const float e2 = glm::dot(e, e);
    if (e2 > 0.0f) {
        if (e2 >= reach * reach)
            return false;
        const float dist = std::sqrt(e2);
        q = closest + e / dist * (reach + kContactOffset);
    } else {
        // The centre is inside the footprint: out through the nearest side.
        const glm::vec2 localAway{glm::dot(away, ax), glm::dot(away, az)};
        const float depthX = half.x - std::abs(q.x), depthZ = half.y - std::abs(q.y);
        auto side = [](float v, float fallback) {
            return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : (fallback < 0.0f ? -1.0f : 1.0f);
        };
        if (depthX <= depthZ)
            q.x = side(q.x, localAway.x) * (half.x + reach + kContactOffset);
        else
            q.y = side(q.y, localAway.y) * (half.y + reach + kContactOffset);
    }
    p = c + ax * q.x + az * q.y;
    return true;
}

} // namespace

WorldShape CharacterController::worldShape() const {
    return MakeCapsule(transform(), center, radius, height);
}

bool CharacterController::GetShapeValues(ShapeValues& out) const {
    out = {center.x, center.y, center.z, radius, height, 0.0f, 0.0f, 0.0f};
    return true;
}

CollisionFlags CharacterController::Move(const glm::vec3& motion) {
    if (!isActiveAndEnabled())
        return CollisionFlags::None;
    Transform& t = transform();
    WorldShape body = shape();
    const glm::vec3 offset = body.center - t.position();
    body.center.y += motion.y;

    const glm::vec2 h = Flat(motion);
    glm::vec2 p = Flat(body.center);
    const glm::vec2 from = p, to = p + h;
    const float hLen = glm::length(h);
    const glm::vec2 away = hLen > 1e-6f ? -h / hLen : glm::vec2(1.0f, 0.0f);

    const glm::vec2 pathLo = glm::min(from, to), pathHi = glm::max(from, to);
    static std::vector<Obstacle> obstacles; // scratch; moves never nest
    obstacles.clear();
    for (Collider* c : PhysicsScene::Of(Engine::Current()).colliders()) {
        if (c == this || c->actsAsTrigger())
            continue;
        const WorldShape& s = c->shape();
        // First a look at the kept footprint grown by the most the body could reach past it:
        // most of the world stands well away from any one move.
        glm::vec2 farLo = Flat(c->lo_), farHi = Flat(c->hi_);
        float most = std::abs(body.radius) + kFarSlack;
        if (s.kind == WorldShape::Kind::Capsule) {
            farLo = farHi = Flat(s.center);
            most += std::abs(s.radius);
        }
        if (farHi.x + most < pathLo.x || farLo.x - most > pathHi.x || farHi.y + most < pathLo.y ||
            farLo.y - most > pathHi.y)
            continue;
        if (c->gameObject()->IsChildOf(gameObject()))
            continue;
        const float reachAll =
            body.radius + (s.kind == WorldShape::Kind::Capsule ? s.radius : 0.0f);
        const float gap = VerticalGap(body, s);
        if (gap >= reachAll)
            continue;
        const float reach = std::sqrt(reachAll * reachAll - gap * gap);
        // Skip what lies wholly outside the swept path.
        glm::vec2 lo = Flat(s.center), hi = lo;
        if (s.kind == WorldShape::Kind::Box) {
            lo = Flat(s.boundsMin());
            hi = Flat(s.boundsMax());
        }
        lo -= glm::vec2(reach);
        hi += glm::vec2(reach);
        if (hi.x < pathLo.x || lo.x > pathHi.x || hi.y < pathLo.y || lo.y > pathHi.y)
            continue;
        obstacles.push_back({s, reach});
    }

    bool hit = false;
    const float stepLength = std::max(body.radius * kStepShare, 0.01f);
    const int steps = std::clamp(static_cast<int>(std::ceil(hLen / stepLength)), 1, kMostSteps);
    for (int s = 0; s < steps; ++s) {
        p += h / static_cast<float>(steps);
        for (int round = 0; round < kPushRounds; ++round) {
            bool pushed = false;
            for (const Obstacle& o : obstacles)
                pushed = PushOut(o, p, away) || pushed;
            hit = hit || pushed;
            if (!pushed)
                break;
        }
    }

    t.SetPosition(glm::vec3(p.x, body.center.y, p.y) - offset);
    flags_ = hit ? CollisionFlags::Sides : CollisionFlags::None;
    return flags_;
}

void CharacterController::Load(const nlohmann::json& v) {
    Collider::Load(v);
    isTrigger = false;
    // A walker: a capsule a person or so in size.
    radius = ReadNumber(v, "radius", radius, 0.0f, 10.0f);
    height = ReadNumber(v, "height", height, 0.0f, 20.0f);
}

void CharacterController::Dump(nlohmann::json& out) const {
    Collider::Dump(out);
    out.erase("isTrigger");
    out["radius"] = radius;
    out["height"] = height;
}

} // namespace engine
