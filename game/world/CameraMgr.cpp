#include "game/world/CameraMgr.h"

#include "game/core/ObjectPool.h"
#include "game/core/SoundMgr.h"
#include "game/core/WorldRoot.h"
#include "game/world/ArrowMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderables.h"
#include "engine/ui/UI.h"

#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

namespace {

// The player's middle, which the player's margins keep in view.
constexpr float PlayerMiddle = 1.0f;

// The lean nearest to none that keeps one thing in its range [wantLo, wantHi], limited to what
// keeps the player in [keepLo, keepHi]: the player wins when both cannot be had.
float Lean(float wantLo, float wantHi, float keepLo, float keepHi, float most) {
    float s = 0.0f;
    if (s < wantLo)
        s = wantLo;
    else if (s > wantHi)
        s = wantHi;
    s = std::min(std::max(s, keepLo), keepHi);
    return std::clamp(s, -most, most);
}

} // namespace

bool CameraMgr::Init() {
    EnsureRoot(CameraF, "CameraF");
    return InitCamera();
}

bool CameraMgr::InitCamera() {
    Camera = ObjectPool::Instance().Get("Player", "camPos", CameraF, false);
    if (!Camera)
        return false;
    Camera->transform().SetPosition({0, 11, -30});
    engine::GameObject* player = PlayerMgr::Instance().Player;
    const glm::vec3 playerPos = player ? player->transform().position() : glm::vec3(0, 0, -21);
    Dir = playerPos - Camera->transform().position();
    eye_ = Camera->GetComponentInChildren<engine::Camera>(true);
    framing = glm::vec3(0.0f);
    leaning_ = false;
    // The world is heard from where the camera looks: the player, or what the view glides to.
    SoundMgr::SetListener([this] { return Camera->transform().position() + Dir; });
    return true;
}

// The object is kept as a bare pointer and read each frame of the visit, so it must live that
// long.
void CameraMgr::MoveToOther(engine::GameObject* ObjectGo, float _timeLong) {
    nowOther = ObjectGo;
    timeLong = _timeLong;
    isOther = true;
}

void CameraMgr::MoveToPlayer() {
    isOther = false;
    nowTime = 0.0f;
}

void CameraMgr::OnLateUpdate() {
    if (!Camera)
        return;
    const float dt = engine::Time::deltaTime();
    if (isOther && nowOther) {
        targetCamPos = nowOther->transform().position() - 0.5f * Dir;
        if (nowTime < timeLong) {
            nowTime += dt;
        } else {
            isOther = false;
            nowTime = 0.0f;
        }
    } else if (engine::GameObject* player = PlayerMgr::Instance().Player) {
        const glm::vec3 at = player->transform().position();
        // Eased in and out, so a new goal or a step past one never jerks the view.
        bool shows = false;
        const glm::vec3 wanted = WantedFraming(at, &shows);
        const float ease = leaning_ ? glm::clamp(LeanRate * dt, 0.0f, 1.0f) : 1.0f;
        framing += (wanted - framing) * ease;
        leaning_ = leaning_ || shows;
        targetCamPos = at - Dir + framing;
    } else {
        return;
    }
    const float f = glm::clamp(smoothing * dt, 0.0f, 1.0f);
    const glm::vec3 pos = Camera->transform().position();
    Camera->transform().SetPosition(pos + (targetCamPos - pos) * f);
}

glm::vec3 CameraMgr::WantedFraming(const glm::vec3& player, bool* shows) const {
    ArrowMgr::Goal goal;
    const bool framed =
        eye_ && Camera && ArrowMgr::Exists() && ArrowMgr::Instance().FramedGoal(goal);
    if (shows)
        *shows = framed;
    if (!framed)
        return glm::vec3(0.0f);
    const glm::vec3 middle = 0.5f * (goal.low + goal.high);
    const float away = std::hypot(middle.x - player.x, middle.z - player.z);
    const float weight = 1.0f - glm::smoothstep(LeanNear, LeanFar, away);
    if (weight <= 0.0f)
        return glm::vec3(0.0f);

    // The eye is never rolled, so moving the rig across the ground moves things across the
    // view, and moving it along the ground moves them up and down it and nearer: each is
    // solved on its own, first along, then across at the depth that leaves.
    const glm::quat turn = eye_->transform().rotation();
    const glm::vec3 right = turn * glm::vec3(1, 0, 0);
    const glm::vec3 up = turn * glm::vec3(0, 1, 0);
    const glm::vec3 forward = turn * glm::vec3(0, 0, 1);
    const glm::vec3 across = glm::normalize(glm::vec3(right.x, 0.0f, right.z));
    const glm::vec3 along = glm::length(glm::vec3(forward.x, 0.0f, forward.z)) > 1e-4f
                                ? glm::normalize(glm::vec3(forward.x, 0.0f, forward.z))
                                : glm::vec3(0, 0, 1);
    const glm::vec3 eye =
        player - Dir + (eye_->transform().position() - Camera->transform().position());
    const auto view = [&](const glm::vec3& w) {
        const glm::vec3 q = w - eye;
        return glm::vec3(glm::dot(q, right), glm::dot(q, up), glm::dot(q, forward));
    };
    const glm::ivec2 screen = engine::UIScreen::Size();
    const float aspect = screen.x > 0 && screen.y > 0
                             ? static_cast<float>(screen.x) / static_cast<float>(screen.y)
                             : 9.0f / 16.0f;
    const float t = std::tan(glm::radians(0.5f * eye_->VerticalFieldOfView(aspect)));
    const float u = glm::dot(along, up), f = glm::dot(along, forward);
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Moving `s` along lowers a point in view by u and brings it nearer by f: the range of s
    // that keeps it at or above `below`, and at or under `above`.
    const auto atLeast = [&](const glm::vec3& v, float below) {
        const float k = u - below * t * f;
        return k > 1e-4f ? (v.y - below * t * v.z) / k : inf;
    };
    const auto atMost = [&](const glm::vec3& v, float above) {
        const float k = u - above * t * f;
        return k > 1e-4f ? (v.y - above * t * v.z) / k : -inf;
    };
    const glm::vec3 low = view(goal.low), high = view(goal.high);
    const glm::vec3 body = view(player + glm::vec3(0.0f, PlayerMiddle, 0.0f));
    float sAlong = Lean(atMost(high, GoalAbove), atLeast(low, GoalBelow), atMost(body, PlayerAbove),
                        atLeast(body, PlayerBelow), MaxLeanAlong);

    // Across, at the depths a lean along leaves: half the view's width there, less the goal's
    // own reach. Where the goal does not fit beside the player (near and to the side, where
    // the view is narrowest), the rig also steps back, which widens the view, as far as the
    // goal's top and the player stay below the top of the screen.
    const float g = glm::dot(across, right);
    const auto room = [&](const glm::vec3& v, float share, float reach, float s) {
        return std::max(share * t * aspect * (v.z - s * f) - reach, 0.0f);
    };
    struct Across {
        float wantLo, wantHi, keepLo, keepHi;
        bool fits() const { return wantLo <= wantHi && wantLo <= keepHi && wantHi >= keepLo; }
    };
    const auto acrossAt = [&](float s) {
        const float lowRoom = room(low, GoalAcross, goal.halfWidth, s);
        const float highRoom = room(high, GoalAcross, goal.halfWidth, s);
        const float bodyRoom = room(body, PlayerAcross, 0.0f, s);
        return Across{std::max(low.x - lowRoom, high.x - highRoom) / g,
                      std::min(low.x + lowRoom, high.x + highRoom) / g, (body.x - bodyRoom) / g,
                      (body.x + bodyRoom) / g};
    };
    const float backmost =
        std::max({atMost(high, GoalAbove), atMost(body, PlayerAbove), -MaxLeanAlong});
    Across a = acrossAt(sAlong);
    for (float s = sAlong - StepBack; !a.fits() && s >= backmost; s -= StepBack) {
        const Across further = acrossAt(s);
        if (further.fits()) {
            sAlong = s;
            a = further;
        }
    }
    const float sAcross = Lean(a.wantLo, a.wantHi, a.keepLo, a.keepHi, MaxLeanAcross);
    return weight * (sAcross * across + sAlong * along);
}

void CameraMgr::Dump(nlohmann::json& out) const {
    out["isOther"] = isOther;
    out["framing"] = {framing.x, framing.y, framing.z};
    out["Dir"] = {Dir.x, Dir.y, Dir.z};
    out["targetCamPos"] = {targetCamPos.x, targetCamPos.y, targetCamPos.z};
    out["nowTime"] = nowTime;
    if (Camera) {
        const glm::vec3 p = Camera->transform().position();
        out["position"] = {p.x, p.y, p.z};
    }
}

} // namespace game
