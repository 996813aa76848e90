#pragma once

#include "engine/core/EngineModule.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace engine {

class Engine;
class NavMeshAgent;
class NavMeshObstacle;
class NavMeshSurface;

// How the navigation mesh is cut from the ground. One set for the whole mesh: every walker of
// this game is a person of about the same build.
struct NavMeshBuildSettings {
    float agentRadius = 0.3f; // walkers keep this far from walls and obstacles
    float agentHeight = 1.8f; // the clearance they need under anything overhead
    float agentClimb = 0.3f;  // the highest step they walk up
    float cellSize = 0.15f;   // the mesh's horizontal resolution: half a walker's radius
    float cellHeight = 0.1f;  // and its vertical one
    int tileCells = 64;       // a tile's side in cells: a change rebuilds only the tiles it touches
    int maxAgents = 128;      // walkers on the mesh at once; more stand still with a warning
};

enum class NavMeshPathStatus {
    PathComplete, // the way reaches the destination
    PathPartial,  // it ends at the nearest point that can be reached
    PathInvalid,  // no way at all
};

// A way across the mesh: the points where it turns, from the start to the end.
struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    std::vector<glm::vec3> corners;
};

// The navigation of one engine: builds and owns the navigation mesh (Recast, in square tiles cut
// from the active NavMeshSurfaces minus the active NavMeshObstacles that carve), finds ways across
// it (Detour) and moves the active NavMeshAgents as one crowd that keeps out of its own way and
// out of the way of the obstacles that move instead of carving (DetourCrowd).
//
// The mesh is built when first needed and kept up to date after that: a surface or obstacle
// that appears, goes or moves marks the tiles it covers, and those alone are rebuilt, a few at
// each step (so building a whole world is spread over its first frames, and a piece bought or
// moved is cut out at the next step), and all that are left at once when a query (a destination,
// a warp, a path) needs the mesh. Every step moves the crowd by the frame's scaled time in
// sub-steps of at most 1/30 s, so a long fixed frame (a fast headless run) walks the same ways as
// many short ones, and then writes each agent's position and facing to its object. Agents step
// in creation order; the same world, seed and frame times give the same walks, to the bit.
//
// Stepped at the tween stage of the frame: after Update (where the game sets destinations),
// before LateUpdate (where the camera follows).
class NavMeshScene {
public:
    explicit NavMeshScene(Engine& engine);
    ~NavMeshScene();
    NavMeshScene(const NavMeshScene&) = delete;
    NavMeshScene& operator=(const NavMeshScene&) = delete;

    static void Install(Engine& engine, const std::shared_ptr<NavMeshScene>& self);
    static NavMeshScene& Of(Engine& engine);
    static NavMeshScene& Current();

    const NavMeshBuildSettings& settings() const;
    // New settings rebuild the whole mesh when next needed; agents keep their destinations.
    void SetSettings(const NavMeshBuildSettings& settings);

    // Rebuilds every tile that changed since the last build (the whole mesh the first time).
    void UpdateMesh();
    // The navigation stage: UpdateMesh, then the crowd walks for `dt` seconds.
    void Step(float dt);

    // The point of the mesh nearest to `point` within `maxDistance` (measured on the ground plane,
    // with a walker's height of slack up and down); false when there is none.
    bool SamplePosition(const glm::vec3& point, float maxDistance, glm::vec3& onMesh);
    // The way from `from` to `to`, both snapped to the mesh within reach; true when it reaches
    // `to`. A way that cannot reach it is given as far as it goes, with status PathPartial.
    bool CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& path);

    // For figures and tests.
    int tileCount() const;
    int polygonCount() const;
    int tilesBuilt() const; // tiles built since the scene began, the first build included

private:
    friend class NavMeshAgent;
    template <class> friend class NavMeshMember;
    struct Impl;

    void BuildTiles(int most);
    void Add(NavMeshAgent* agent);
    void Remove(NavMeshAgent* agent);
    void Add(NavMeshObstacle* obstacle);
    void Remove(NavMeshObstacle* obstacle);
    void Add(NavMeshSurface* surface);
    void Remove(NavMeshSurface* surface);

    bool SetDestination(NavMeshAgent& agent, const glm::vec3& target);
    bool Warp(NavMeshAgent& agent, const glm::vec3& position);
    void ResetPath(NavMeshAgent& agent);
    glm::vec3 Velocity(const NavMeshAgent& agent) const;
    float RemainingDistance(const NavMeshAgent& agent) const;
    NavMeshPathStatus PathStatus(const NavMeshAgent& agent) const;
    bool IsOnMesh(const NavMeshAgent& agent) const;

    Engine* engine_;
    std::unique_ptr<Impl> impl_;
};

// Queries on the current engine's navigation mesh.
struct NavMesh {
    static bool SamplePosition(const glm::vec3& point, float maxDistance, glm::vec3& onMesh);
    static bool CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& path);
};

} // namespace engine
