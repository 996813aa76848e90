#include "app/headless/autopilot/Pilot.h"

#include "game/harvest/PlayerControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ostream>

namespace app {

namespace {
constexpr float kFullDeflection = 40.0f; // the joystick's reach in pixels
constexpr int kPointer = 7;              // the autopilot's own finger on the joystick
constexpr int kTapPointer = 8;           // and the one that taps the HUD's buttons
constexpr double kReplanSeconds = 2.0;
constexpr double kStuckSeconds = 0.75;
constexpr double kSidestepSeconds = 0.5;
constexpr float kCornerReach = 0.35f;  // a corner this close counts as passed
constexpr float kStraightReach = 1.0f; // this close to the target, no more planning
constexpr float kNearEnough = 1.0f;
constexpr float kKeepOutMargin = 0.5f; // the character's radius and a little more
constexpr double kHeldUpSeconds = 2.0;
} // namespace

bool Pilot::Resolve() {
    if (!player_ && game::PlayerMgr::Exists())
        player_ = game::PlayerMgr::Instance().playerControl;
    return player_ != nullptr;
}

glm::vec3 Pilot::PlayerPosition() const {
    return player_ ? player_->transform().position() : glm::vec3(0.0f);
}

void Pilot::Note(const char* format, ...) {
    Milestone m;
    m.time = now_;
    va_list args;
    va_start(args, format);
    std::vsnprintf(m.text.data(), m.text.size(), format, args);
    va_end(args);
    char line[sizeof m.text + 32];
    std::snprintf(line, sizeof line, "autopilot %8.2f s  %s\n", now_, m.text.data());
    // Each line goes out as it is reached: into a pipe or a file the output is otherwise held
    // back in blocks, and a run that is stopped would lose the milestones it had reached.
    out_ << line << std::flush;
    if (milestoneCount_ < milestones_.size())
        milestones_[milestoneCount_++] = m;
}

void Pilot::SetKeepOut(size_t i, const glm::vec2& min, const glm::vec2& max, bool active) {
    if (i < keepOuts_.size())
        keepOuts_[i] = {min, max, active};
}

namespace {
bool Inside(const glm::vec2& p, const glm::vec2& lo, const glm::vec2& hi) {
    return p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y;
}

// Whether the segment from a to b passes through the open rectangle lo..hi (slab test).
bool Crosses(const glm::vec2& a, const glm::vec2& b, const glm::vec2& lo, const glm::vec2& hi) {
    float t0 = 0.0f, t1 = 1.0f;
    const glm::vec2 d = b - a;
    for (int axis = 0; axis < 2; ++axis) {
        if (std::abs(d[axis]) < 1e-6f) {
            if (a[axis] <= lo[axis] || a[axis] >= hi[axis])
                return false;
            continue;
        }
        float ta = (lo[axis] - a[axis]) / d[axis], tb = (hi[axis] - a[axis]) / d[axis];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 >= t1)
            return false;
    }
    return true;
}
} // namespace

glm::vec3 Pilot::AroundKeepOuts(const glm::vec3& next) const {
    const glm::vec3 at = PlayerPosition();
    const glm::vec2 from{at.x, at.z}, to{next.x, next.z};
    for (const KeepOut& k : keepOuts_) {
        if (!k.active || Inside(to, k.min, k.max))
            continue;
        const glm::vec2 lo = k.min - glm::vec2(kKeepOutMargin),
                        hi = k.max + glm::vec2(kKeepOutMargin);
        if (!Crosses(from, to, k.min - glm::vec2(0.3f), k.max + glm::vec2(0.3f)))
            continue;
        // The corner of the widened rectangle that makes the shortest way round and stands on
        // walkable ground.
        const glm::vec2 corners[] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, lo.y}, {hi.x, hi.y}};
        float best = 1e9f;
        glm::vec3 detour = next;
        for (const glm::vec2& c : corners) {
            if (glm::length(c - from) < 0.3f)
                continue; // there already
            glm::vec3 ground;
            if (!engine::NavMesh::SamplePosition({c.x, at.y, c.y}, 0.05f, ground))
                continue;
            const float way = glm::length(c - from) + glm::length(to - c);
            if (way < best) {
                best = way;
                detour = {c.x, at.y, c.y};
            }
        }
        return detour;
    }
    return next;
}

void Pilot::Lift() {
    if (!pressed_)
        return;
    engine::EventSystem::PointerUp(lastDrag_, kPointer);
    pressed_ = false;
}

bool Pilot::Tap(const glm::vec2& pixels) {
    if (tapPressed_)
        return false;
    Lift();
    engine::EventSystem::PointerDown(pixels, kTapPointer);
    tapPressed_ = true;
    tapAt_ = pixels;
    return true;
}

void Pilot::FinishTap() {
    if (!tapPressed_)
        return;
    engine::EventSystem::PointerUp(tapAt_, kTapPointer);
    tapPressed_ = false;
}

void Pilot::Plan(const glm::vec3& target) {
    planned_ = target;
    plannedAt_ = now_;
    corner_ = 1; // the first corner is where the character stands
    hasPlan_ = engine::NavMesh::CalculatePath(PlayerPosition(), target, path_) ||
               path_.status == engine::NavMeshPathStatus::PathPartial;
}

glm::vec3 Pilot::NextWaypoint(const glm::vec3& target) {
    const glm::vec3 at = PlayerPosition();
    // A new target, a while on the same way, or no headway for a moment: plan again, so a
    // purchase that changed the world or a customer in the way does not hold the walk up.
    const bool moved = glm::length(glm::vec2(target.x - planned_.x, target.z - planned_.z)) > 0.2f;
    const bool stale = now_ - plannedAt_ >= kReplanSeconds;
    if (glm::length(glm::vec2(at.x - progressMark_.x, at.z - progressMark_.z)) > 0.3f) {
        progressMark_ = at;
        progressAt_ = now_;
    }
    const bool stuck = now_ - progressAt_ >= kStuckSeconds;
    if (!hasPlan_ || moved || stale || stuck) {
        Plan(target);
        if (stuck) {
            progressAt_ = now_;
            // Held up by a body the mesh does not know of (a worker standing in the way): a
            // step to one side, the other side the next time.
            sidestepUntil_ = now_ + kSidestepSeconds;
            sidestepSign_ = -sidestepSign_;
        }
    }
    if (now_ < sidestepUntil_) {
        const glm::vec3 ahead =
            (hasPlan_ && corner_ < path_.corners.size() ? path_.corners[corner_] : target) - at;
        const glm::vec2 flat = glm::length(glm::vec2(ahead.x, ahead.z)) > 1e-4f
                                   ? glm::normalize(glm::vec2(ahead.x, ahead.z))
                                   : glm::vec2(0.0f, 1.0f);
        const glm::vec2 side = glm::vec2(-flat.y, flat.x) * sidestepSign_;
        return at + glm::vec3(side.x + flat.x * 0.3f, 0.0f, side.y + flat.y * 0.3f) * 2.0f;
    }
    if (!hasPlan_)
        return target;
    const auto& corners = path_.corners;
    while (corner_ < corners.size()) {
        const glm::vec3 c = corners[corner_];
        if (glm::length(glm::vec2(c.x - at.x, c.z - at.z)) > kCornerReach)
            return c;
        ++corner_;
    }
    // Past the last corner (the target's nearest point on the mesh): straight on to the target,
    // which may stand on a pad just off the mesh.
    return target;
}

void Pilot::Steer(const glm::vec3& towards, float distanceLeft) {
    const glm::vec3 d = towards - PlayerPosition();
    glm::vec2 flat{d.x, d.z};
    float length = glm::length(flat);
    if (length < 1e-4f) {
        flat = {0.0f, 1.0f};
        length = 1.0f;
    }
    if (!pressed_) {
        // The lower middle of the screen is joystick area on every layout.
        const glm::ivec2 screen = engine::UIScreen::Size();
        anchor_ = {screen.x * 0.5f, screen.y * 0.3f};
        engine::EventSystem::PointerDown(anchor_, kPointer);
        pressed_ = true;
    }
    // Full deflection far away, gentler close in so the last step does not overshoot; never
    // below the walking threshold, or the character would only creep.
    const float reach = glm::clamp(distanceLeft * 12.0f, 14.0f, kFullDeflection);
    lastDrag_ = anchor_ + flat / length * reach; // screen up is world +z
    engine::EventSystem::PointerDrag(lastDrag_, kPointer);
}

bool Pilot::WalkTo(const glm::vec3& target, float tolerance) {
    const glm::vec3 d = target - PlayerPosition();
    const float distance = glm::length(glm::vec2{d.x, d.z});
    if (distance <= tolerance) {
        Lift();
        return true;
    }
    // Held up just short of the target (a customer on the spot, a corner of a machine): as
    // near as it gets is near enough.
    if (glm::length(glm::vec2(d.x, d.z) - nearMark_) > 0.1f || now_ < nearAt_) {
        nearMark_ = glm::vec2(d.x, d.z);
        nearAt_ = now_;
    }
    if (distance < kNearEnough && now_ - nearAt_ >= kHeldUpSeconds) {
        Lift();
        return true;
    }
    // Close in, the last step goes straight; further off, along the planned way.
    const glm::vec3 next =
        AroundKeepOuts(distance < kStraightReach ? target : NextWaypoint(target));
    const glm::vec3 toNext = next - PlayerPosition();
    Steer(next, next == target ? distance
                               : std::max(glm::length(glm::vec2{toNext.x, toNext.z}),
                                          kFullDeflection / 12.0f));
    return false;
}

} // namespace app
