#include "game/harvest/AttrackControl.h"

#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PlayerControl.h"
#include "game/harvest/SleepyWorker.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace game {

namespace {
constexpr float ChopEvery = 0.25f;
// Kept as text once: a name too long for a string's inline room would otherwise be built anew
// on every chop started or stopped.
const std::string ChopTick = "AniAttackCocoaTree";
} // namespace

void AttrackControl::Start() {
    if (gameObject()->parent())
        playerControl = gameObject()->parent()->GetComponent<PlayerControl>();
    trigger_ = GetComponent<engine::Collider>();
}

void AttrackControl::Update() {
    IsMove = PlayerMgr::Instance().playerMoveCondition == PlayerMoveCondition::Move;
}

bool AttrackControl::Chopping() const {
    return IsIn && CanAttrack && !IsMove && _cocoaControl && _cocoaControl->isUnlock;
}

namespace {

// A volume as it stands once its body has turned about `pivot` by `degrees` of yaw.
engine::WorldShape Turned(engine::WorldShape s, const glm::vec3& pivot, float degrees) {
    // A positive yaw turns clockwise seen from above: +z towards +x, +x towards -z.
    const float c = std::cos(glm::radians(degrees)), sn = std::sin(glm::radians(degrees));
    const glm::vec2 off{s.center.x - pivot.x, s.center.z - pivot.z};
    s.center.x = pivot.x + off.x * c + off.y * sn;
    s.center.z = pivot.z - off.x * sn + off.y * c;
    s.axisX = {s.axisX.x * c + s.axisX.y * sn, -s.axisX.x * sn + s.axisX.y * c};
    return s;
}

float YawTowards(const glm::vec3& from, const glm::vec3& to) {
    return glm::degrees(std::atan2(to.x - from.x, to.z - from.z));
}

} // namespace

cocoaControl* AttrackControl::TreeInReach(const engine::GameObject& body) const {
    if (!trigger_ || !CanAttrack || !playerControl ||
        playerControl->playerCondition != PlayerCondition::CutTree)
        return nullptr;
    const engine::Transform& t = body.transform();
    const glm::vec3 at = t.position();
    cocoaControl* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (cocoaControl* tree : GardenMgr::Instance().cocoaControls) {
        if (!tree || !tree->isUnlock || tree->isFull || !tree->trunk())
            continue;
        const std::vector<engine::GameObject*>& inside = tree->nowInTreePlayer;
        if (std::find(inside.begin(), inside.end(), &body) == inside.end())
            continue;
        // The trigger, turned to face this trunk, must meet it with room to spare.
        const glm::vec3 trunkAt = tree->trunk()->shape().center;
        const engine::WorldShape facing =
            Turned(trigger_->shape(), at, YawTowards(at, trunkAt) - t.eulerAngles().y);
        engine::WorldShape trunk = tree->trunk()->shape();
        trunk.radius -= ReachMargin;
        if (!engine::Overlaps(facing, trunk))
            continue;
        const float distance = glm::length(glm::vec2(trunkAt.x - at.x, trunkAt.z - at.z));
        if (!nearest || distance < nearestDistance) {
            nearest = tree;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void AttrackControl::LateUpdate() {
    engine::GameObject* body = gameObject()->parent();
    const PlayerMgr& player = PlayerMgr::Instance();
    // Only the player's character turns by itself; workers are steered by their own walks. And
    // never against the joystick: while it moves the character, the walk's direction is the
    // player's own.
    if (!body || body != player.Player || !player.canMove ||
        player.nowDirection != glm::vec3(0.0f)) {
        facing_ = false;
        return;
    }
    cocoaControl* tree = Chopping() ? _cocoaControl : TreeInReach(*body);
    if (!tree && !facing_)
        return;
    engine::Transform& turn = body->transform();
    // The movement set the walking direction this frame; the turn goes on from last frame's.
    if (!facing_)
        facedYaw_ = turn.localEulerAngles().y;
    facing_ = true;
    if (tree) {
        const glm::vec3 d = tree->transform().position() - turn.position();
        if (d.x * d.x + d.z * d.z >= 1e-6f) {
            const float target = YawTowards(turn.position(), tree->transform().position());
            const float gap = std::remainder(target - facedYaw_, 360.0f);
            const float step = TurnSpeed * engine::Time::deltaTime();
            facedYaw_ += std::abs(gap) <= step ? gap : std::copysign(step, gap);
            facedYaw_ = std::remainder(facedYaw_, 360.0f);
        }
    }
    // With nothing left to chop the character stays turned as it is, rather than springing back
    // to the direction of the last walk.
    turn.SetLocalEulerAngles({0.0f, facedYaw_, 0.0f});
}

void AttrackControl::OnTriggerEnter(engine::Collider* other) {
    if (!other)
        return;
    if (other->gameObject()->layer == WorkerLayer) {
        WakeWorker(other->gameObject());
        return;
    }
    if (!other->CompareTag("cocoaTree") || !CanAttrack)
        return;
    engine::GameObject* treeNode = other->gameObject()->parent();
    _cocoaControl = treeNode ? treeNode->GetComponent<cocoaControl>() : nullptr;
    // A tree still for sale starts the chopping itself once it is bought.
    if (!_cocoaControl || !_cocoaControl->isUnlock)
        return;
    if (_cocoaControl->isFull)
        CancelInvoke(ChopTick);
    else
        StartAttrack();
    IsIn = true;
}

void AttrackControl::WakeWorker(engine::GameObject* body) {
    // A sleeping farmer or porter touched by the axe is slapped awake at once.
    auto* worker = body->GetComponent<SleepyWorker>();
    if (!worker || !worker->IsAsleep())
        return;
    if (playerControl)
        playerControl->AniSlap();
    worker->WakeUp();
}

void AttrackControl::OnTriggerExit(engine::Collider* other) {
    if (!other || !other->CompareTag("cocoaTree") || !CanAttrack)
        return;
    CancelInvoke(ChopTick);
    _cocoaControl = nullptr;
    IsIn = false;
}

void AttrackControl::OnTriggerEnterDemo(cocoaControl* tree) {
    if (!CanAttrack)
        return;
    _cocoaControl = tree;
    StartAttrack();
    IsIn = true;
}

void AttrackControl::StopAttrack() {
    CancelInvoke(ChopTick);
}

void AttrackControl::StartAttrack() {
    InvokeRepeating(ChopTick, ChopEvery, ChopEvery, [this] { AniAttackCocoaTree(); });
}

void AttrackControl::AniAttackCocoaTree() {
    if (!_cocoaControl || IsMove)
        return;
    if (!_cocoaControl->nowInTreePlayer.empty() && !_cocoaControl->isFull &&
        _cocoaControl->nowCocoaNum != 0 && playerControl)
        playerControl->AniAttackCocoaTree();
}

void AttrackControl::AttackCocoaTree() {
    if (!_cocoaControl)
        return;
    const int blows = engine::Random::Range(1, 4);
    const glm::vec3 hitter = gameObject()->parent() ? gameObject()->parent()->transform().position()
                                                    : gameObject()->transform().position();
    _cocoaControl->Strike(hitter, blows);
}

void AttrackControl::Dump(nlohmann::json& out) const {
    out["IsIn"] = IsIn;
    out["CanAttrack"] = CanAttrack;
    out["IsMove"] = IsMove;
    out["tree"] = _cocoaControl ? _cocoaControl->bh : -1;
    out["facingTrunk"] = facing_;
}

} // namespace game
