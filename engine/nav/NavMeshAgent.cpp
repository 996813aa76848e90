/*
 * Passes an agent's requests to the scene it joined when enabled, which owns the mesh and the
 * crowd, and converts its values from and to JSON. Without a scene, requests fail and queries give
 * zero, false or PathInvalid. The path flags read here are set by the scene as it plans and steps.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/assets/JsonValues.h"

#include <nlohmann/json.hpp>

namespace engine {

namespace {

const char* StatusName(NavMeshPathStatus s) {
    switch (s) {
    case NavMeshPathStatus::PathComplete:
        return "PathComplete";
    case NavMeshPathStatus::PathPartial:
        return "PathPartial";
    default:
        return "PathInvalid";
    }
}

} // namespace

// The target is stored even when no way is found, so destination() tells the last request, not the
// last success.
bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    destination_ = target;
    return scene_ && scene_->SetDestination(*this, target);
}

glm::vec3 NavMeshAgent::velocity() const {
    return scene_ ? scene_->Velocity(*this) : glm::vec3(0.0f);
}

float NavMeshAgent::remainingDistance() const {
    return scene_ ? scene_->RemainingDistance(*this) : 0.0f;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return scene_ ? scene_->PathStatus(*this) : NavMeshPathStatus::PathInvalid;
}

// False just after enabling: the scene hands out the crowd slot at its next step, SetDestination
// or Warp.
bool NavMeshAgent::isOnNavMesh() const {
    return scene_ && crowdIndex_ >= 0 && scene_->IsOnMesh(*this);
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    return scene_ && scene_->Warp(*this, position);
}

void NavMeshAgent::ResetPath() {
    if (scene_)
        scene_->ResetPath(*this);
}

// Also true when SetDestination failed or was never called. A stuck agent that makes headway again
// turns this back to false.
bool NavMeshAgent::hasArrived() const {
    return !hasPath_ || atDestination_ || stuck_;
}

void NavMeshAgent::Load(const nlohmann::json& v) {
    // Units a second, units a second squared and degrees a second of a walker, and its size:
    // the crowd's own bounds are far below any of these highs.
    speed = ReadNumber(v, "speed", speed, 0.0f, 100.0f);
    acceleration = ReadNumber(v, "acceleration", acceleration, 0.0f, 1000.0f);
    angularSpeed = ReadNumber(v, "angularSpeed", angularSpeed, 0.0f, 10000.0f);
    stoppingDistance = ReadNumber(v, "stoppingDistance", stoppingDistance, 0.0f, 100.0f);
    radius = ReadNumber(v, "radius", radius, 0.0f, 10.0f);
    height = ReadNumber(v, "height", height, 0.0f, 20.0f);
    isStopped = v.value("isStopped", isStopped);
}

void NavMeshAgent::Dump(nlohmann::json& out) const {
    out["speed"] = speed;
    out["acceleration"] = acceleration;
    out["angularSpeed"] = angularSpeed;
    out["stoppingDistance"] = stoppingDistance;
    out["radius"] = radius;
    out["height"] = height;
    out["isStopped"] = isStopped;
    // From here on this is live state, which Load does not read back.
    out["destination"] = Vec3Json(destination_);
    out["hasPath"] = hasPath_;
    out["pathStatus"] = StatusName(pathStatus());
    out["remainingDistance"] = remainingDistance();
    out["velocity"] = Vec3Json(velocity());
    out["hasArrived"] = hasArrived();
}

} // namespace engine
