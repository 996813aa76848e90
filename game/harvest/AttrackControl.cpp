#include "game/harvest/AttrackControl.h"

#include "game/harvest/CocoaControl.h"
#include "game/harvest/PlayerControl.h"
#include "game/harvest/SleepyWorker.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

#include <string>

#include <cmath>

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
}

void AttrackControl::Update() {
    IsMove = PlayerMgr::Instance().playerMoveCondition == PlayerMoveCondition::Move;
}

bool AttrackControl::Chopping() const {
    return IsIn && CanAttrack && !IsMove && _cocoaControl && _cocoaControl->isUnlock;
}

void AttrackControl::LateUpdate() {
    engine::GameObject* body = gameObject()->parent();
    // Only the player's character turns by itself; workers are steered by their own walks.
    if (!body || body != PlayerMgr::Instance().Player || !Chopping()) {
        facing_ = false;
        return;
    }
    engine::Transform& turn = body->transform();
    // The movement set the walking direction this frame; the turn goes on from last frame's.
    if (!facing_)
        facedYaw_ = turn.localEulerAngles().y;
    facing_ = true;
    const glm::vec3 d = _cocoaControl->transform().position() - turn.position();
    if (d.x * d.x + d.z * d.z < 1e-6f)
        return;
    const float target = glm::degrees(std::atan2(d.x, d.z));
    const float gap = std::remainder(target - facedYaw_, 360.0f);
    const float step = TurnSpeed * engine::Time::deltaTime();
    facedYaw_ += std::abs(gap) <= step ? gap : std::copysign(step, gap);
    facedYaw_ = std::remainder(facedYaw_, 360.0f);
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
    for (int i = 0; i < blows; ++i)
        _cocoaControl->DecreaseCocoa(hitter);
}

void AttrackControl::Dump(nlohmann::json& out) const {
    out["IsIn"] = IsIn;
    out["CanAttrack"] = CanAttrack;
    out["IsMove"] = IsMove;
    out["tree"] = _cocoaControl ? _cocoaControl->bh : -1;
    out["facingTrunk"] = facing_;
}

} // namespace game
