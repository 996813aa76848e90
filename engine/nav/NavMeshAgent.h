#pragma once

#include "engine/nav/NavMeshMember.h"
#include "engine/nav/NavMeshScene.h"

#include <glm/glm.hpp>

#include <string>

namespace engine {

// A walker that finds its own way (a customer, a farmer, a porter): given a destination it walks
// there on the navigation mesh, round walls, shelves, counters and machines and through the
// doorways, keeping clear of the other walkers. It moves its object's transform and turns it to
// face where it is going, at the navigation stage of every frame (after Update, before
// LateUpdate); the game only sets destinations and reads where the walk stands.
//
// Template values, all optional: "speed" (top speed, m/s), "acceleration" (m/s^2),
// "angularSpeed" (degrees/s it turns to face its way), "stoppingDistance" (it stops this close to
// its destination), "radius" and "height" (its body, for keeping clear of the others), "isStopped".
// The mesh keeps walkers `NavMeshBuildSettings::agentRadius` clear of walls, whatever their own
// radius.
//
// SetDestination plans the whole way at once, so a path is never pending: it answers true and the
// agent walks, or false (no way there from where it stands, or it stands off the mesh) and the
// agent stands still with no path. When the world changes under a walking agent (a shelf is
// bought across its way) it plans round it; when the change leaves no way on, it walks as far as
// it can get, stops there and keeps looking for a way (pathStatus PathPartial), so it never walks
// into a wall. hasArrived() is the test the game uses to know that a walk is over: within
// stopping distance of the destination, or stuck with no way on.
//
// Placing the object through its transform (the pool handing a customer out at a spawn point)
// moves the agent there at the next step, as Warp does. An agent switched off or deactivated
// leaves the crowd and forgets its path; switched on again it stands where its object stands.
class NavMeshAgent : public NavMeshMember<NavMeshAgent> {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 360.0f;
    float stoppingDistance = 0.0f;
    float radius = 0.3f;
    float height = 1.8f;
    // Holds the agent still (it slows down at its acceleration) while keeping its path; cleared,
    // it walks on.
    bool isStopped = false;

    // Plans a way to `target` (snapped to the nearest point of the mesh within reach) and starts
    // walking; false, and standing still without a path, when there is none.
    bool SetDestination(const glm::vec3& target);
    // The point last asked for with SetDestination, as asked.
    const glm::vec3& destination() const { return destination_; }
    // The agent's actual velocity (m/s), zero when it stands.
    glm::vec3 velocity() const;
    // Distance left along the path to the destination; 0 without a path.
    float remainingDistance() const;
    bool hasPath() const { return hasPath_; }
    NavMeshPathStatus pathStatus() const;
    // True once it stands on the mesh (placed within reach of it while the mesh exists).
    bool isOnNavMesh() const;
    // Puts the agent at `position` (snapped to the mesh) at once, moving its object there too,
    // and drops its path; false, and nothing moved, when no mesh is within reach.
    bool Warp(const glm::vec3& position);
    // Drops the path: the agent slows to a stop where it is.
    void ResetPath();
    // The walk is over: no path, within stopping distance of the destination (a small tolerance
    // when that is 0), or stuck (no progress along its path for about a second: no way on, or
    // others standing on its spot).
    bool hasArrived() const;

    std::string TypeName() const override { return "NavMeshAgent"; }
    void Load(const nlohmann::json& values) override;
    void Dump(nlohmann::json& out) const override;

private:
    friend class NavMeshScene;

    int crowdIndex_ = -1; // slot in the scene's crowd; -1 while not on the mesh
    glm::vec3 destination_{0.0f};
    glm::vec3 onMesh_{0.0f};       // the destination snapped to the mesh
    glm::vec3 lastPlaced_{0.0f};   // where the last step put the object, to notice it being moved
    glm::vec3 progressMark_{0.0f}; // where it stood when it last made headway
    float sinceProgress_ = 0.0f;
    bool hasPath_ = false;
    bool atDestination_ = false;
    bool braking_ = false; // slowing down to stand at its stopping distance
    bool stuck_ = false;
    bool warnedFull_ = false;
};

} // namespace engine
