#include "engine/nav/NavMeshScene.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavMeshTileBuilder.h"
#include "engine/nav/NavTileCache.h"
#include "engine/platform/Threads.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace engine {

namespace {

// Longest crowd step: a fast headless frame is walked in steps this short, so agents turn
// corners and stop where they would at 30 frames a second or more.
constexpr float kLongestStep = 1.0f / 30.0f;
// How far off the mesh a destination or a queried point may lie and still be snapped onto it.
constexpr float kSnapReach = 2.0f;
// With a stopping distance of 0 an agent has arrived this close to its destination (the crowd
// slows down towards the end of a path and would otherwise creep on for ever).
constexpr float kArrivalTolerance = 0.05f;
// A walking agent that has not got this far from where it stood for kStuckTime is stuck.
constexpr float kProgress = 0.1f;
constexpr float kStuckTime = 1.0f;
// Agents turn to face their way only while moving faster than this, so a standing agent pushed
// by a neighbour does not spin.
constexpr float kTurnSpeed = 0.1f;
// A braking agent slower than this has come to a stand.
constexpr float kStill = 0.05f;
// Moves of an agent's object smaller than this are rounding, not someone placing it.
constexpr float kPlacedSlack = 1e-3f;
// Tiles a step builds at the most: the first build of a whole world is spread over its first
// frames, while a piece bought or moved (a few tiles) is cut out at the next step. A query builds
// whatever is left first.
constexpr int kTilesPerStep = 4;
constexpr int kMaxTiles = 1024;
// The least time-of-impact weight whose quotient by the largest float is still a normal float.
constexpr float kNormalToiWeight =
    std::numeric_limits<float>::min() * std::numeric_limits<float>::max();
constexpr int kMaxPolysPerTile = 4096;
constexpr int kQueryNodes = 8192;
// Corridors hold fewer polygons than the crowd's path buffer.
constexpr int kMaxPath = 255;
constexpr int kMaxCorners = 256;
// Agents of any radius up to this keep clear of each other.
constexpr float kMaxAgentRadius = 2.0f;
// A walker whose destination someone stands on has got as near as it can once it is this close
// to touching them (walkers keep a little more than their two radii apart).
constexpr float kTouching = 0.15f;
// A moving obstacle that got further than this in a step was put somewhere (the player placed on
// a shelf's spot), not walking: the walkers see it standing where it is now.
constexpr float kMoverTopSpeed = 20.0f;

float Flat(const float* a, const float* b) {
    const float dx = a[0] - b[0], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dz * dz);
}

void Copy(const glm::vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

glm::vec3 Vec(const float* v) {
    return {v[0], v[1], v[2]};
}

NavPrism PrismOf(const NavMeshObstacle& o) {
    return o.shape == NavMeshObstacle::Shape::Box
               ? NavPrism::Box(o.transform(), o.center, o.size)
               : NavPrism::Cylinder(o.transform(), o.center, o.radius, o.height);
}

NavPrism PrismOf(const NavMeshSurface& s) {
    return NavPrism::Box(s.transform(), s.center, s.size);
}

// The values besides the placement that a piece's shape is made from.
using ShapeInputs = std::array<float, 9>;

ShapeInputs InputsOf(const NavMeshObstacle& o) {
    return {o.shape == NavMeshObstacle::Shape::Box ? 0.0f : 1.0f,
            o.center.x,
            o.center.y,
            o.center.z,
            o.size.x,
            o.size.y,
            o.size.z,
            o.radius,
            o.height};
}

ShapeInputs InputsOf(const NavMeshSurface& s) {
    return {0.0f, s.center.x, s.center.y, s.center.z, s.size.x, s.size.y, s.size.z, 0.0f, 0.0f};
}

// A standing agent (no destination, so no desired velocity) leaves out the crowd's avoidance:
// with no desired velocity every way it tries is the standing one, so it would pick exactly the
// velocity it gets without, and only walkers pay for the sampling. It is still pushed aside.
dtCrowdAgentParams ParamsOf(const NavMeshAgent& a, bool standing) {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(a.radius, 0.01f, kMaxAgentRadius);
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = a.acceleration;
    p.maxSpeed = a.isStopped ? 0.0f : a.speed;
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    if (standing)
        p.updateFlags &= ~DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// A moving obstacle as the walkers see it: a round body standing at the foot of its shape.
struct MoverBody {
    glm::vec3 foot;
    dtCrowdAgentParams params;
};

MoverBody BodyOf(const NavMeshObstacle& o) {
    const NavPrism p = PrismOf(o);
    MoverBody b;
    b.foot = {p.center.x, p.bottom, p.center.y};
    b.params = dtCrowdAgentParams{};
    const float radius = p.kind == NavPrism::Kind::Cylinder ? p.radius : glm::length(p.half);
    b.params.radius = std::clamp(radius, 0.01f, kMaxAgentRadius);
    b.params.height = std::max(p.top - p.bottom, 0.01f);
    // The crowd never steers it: it goes where its object goes.
    b.params.updateFlags = 0;
    return b;
}

bool SameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.updateFlags == b.updateFlags;
}

// Surfaces and obstacles with the shape the mesh was last built from, in creation order, and
// the placement's version and the values that shape was made from.
template <class T> struct Placed {
    T* item;
    NavPrism prism;
    uint64_t placed = 0; // 0: not yet compared with its placement
    ShapeInputs inputs{};
};

template <class T> void Insert(std::vector<Placed<T>>& list, T* item, const NavPrism& prism) {
    auto it = std::lower_bound(list.begin(), list.end(), item, [](const Placed<T>& p, T* x) {
        return p.item->sequence() < x->sequence();
    });
    if (it == list.end() || it->item != item)
        list.insert(it, {item, prism, 0, {}});
}

template <class T> bool Erase(std::vector<Placed<T>>& list, T* item, NavPrism& was) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->item == item) {
            was = it->prism;
            list.erase(it);
            return true;
        }
    return false;
}

} // namespace

struct NavMeshScene::Impl {
    NavMeshBuildSettings settings;
    NavMeshTileBuilder builder{settings};
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    std::vector<Placed<NavMeshSurface>> surfaces;
    std::vector<Placed<NavMeshObstacle>> obstacles;
    // Obstacles that do not carve, in creation order: walkers steer round them.
    std::vector<NavMeshObstacle*> movers;
    SequencedList<NavMeshAgent> agents;
    std::set<std::pair<int, int>> dirty; // tiles to rebuild, in a fixed order
    int tilesBuilt = 0;
    // Scratch kept between calls, so a frame allocates nothing once they have grown.
    std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kMaxPath + 1);
    std::vector<float> corners = std::vector<float>(kMaxCorners * 3);

    ~Impl() { Free(); }

    void Free() {
        for (NavMeshObstacle* o : movers)
            o->crowdIndex_ = -1;
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        crowd = nullptr;
        query = nullptr;
        mesh = nullptr;
    }

    bool Create() {
        mesh = dtAllocNavMesh();
        query = dtAllocNavMeshQuery();
        crowd = dtAllocCrowd();
        dtNavMeshParams params{};
        params.orig[0] = params.orig[1] = params.orig[2] = 0.0f;
        params.tileWidth = params.tileHeight = builder.tileWidth();
        params.maxTiles = kMaxTiles;
        params.maxPolys = kMaxPolysPerTile;
        if (!mesh || !query || !crowd || dtStatusFailed(mesh->init(&params)) ||
            dtStatusFailed(query->init(mesh, kQueryNodes)) ||
            !crowd->init(std::max(settings.maxAgents, 1), kMaxAgentRadius, mesh)) {
            Log::Error("navigation: the navigation mesh could not be set up");
            Free();
            return false;
        }
        // Walkers sample more ways round each other than the default, as in a busy shop.
        dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 7;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 3;
        // Each round of sampling starts from the largest float as the best penalty so far, and
        // the crowd divides the time-of-impact weight by it: at the usual weight (2.5) that
        // quotient falls below the smallest normal float, and every walker then pays for
        // arithmetic on such tiny numbers at every step. All four weights doubled keep it normal
        // and choose exactly the same velocities, since every penalty and every threshold
        // compared doubles exactly.
        while (avoid.weightToi > 0.0f && avoid.weightToi < kNormalToiWeight) {
            avoid.weightDesVel *= 2.0f;
            avoid.weightCurVel *= 2.0f;
            avoid.weightSide *= 2.0f;
            avoid.weightToi *= 2.0f;
        }
        crowd->setObstacleAvoidanceParams(0, &avoid);
        for (const auto& s : surfaces)
            MarkDirty(s.prism);
        return true;
    }

    void MarkDirty(const NavPrism& p) {
        const float width = builder.tileWidth(), reach = builder.reach();
        const glm::vec2 lo = p.boundsMin() - reach, hi = p.boundsMax() + reach;
        const int x0 = static_cast<int>(std::floor(lo.x / width));
        const int x1 = static_cast<int>(std::floor(hi.x / width));
        const int z0 = static_cast<int>(std::floor(lo.y / width));
        const int z1 = static_cast<int>(std::floor(hi.y / width));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                dirty.insert({x, z});
    }

    template <class T>
    void Collect(const std::vector<Placed<T>>& list, glm::vec2 lo, glm::vec2 hi,
                 std::vector<const NavPrism*>& out) {
        out.clear();
        for (const auto& e : list) {
            const glm::vec2 a = e.prism.boundsMin(), b = e.prism.boundsMax();
            if (a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y)
                out.push_back(&e.prism);
        }
    }

    // A surface or obstacle joins or leaves: the tiles it covers are built again.
    template <class T> void Join(std::vector<Placed<T>>& list, T* item, NavMeshScene* scene) {
        item->scene_ = scene;
        const NavPrism prism = PrismOf(*item);
        Insert(list, item, prism);
        if (mesh)
            MarkDirty(prism);
    }
    template <class T> void Leave(std::vector<Placed<T>>& list, T* item) {
        NavPrism was;
        if (Erase(list, item, was) && mesh)
            MarkDirty(was);
        item->scene_ = nullptr;
    }

    void JoinMover(NavMeshObstacle* o, NavMeshScene* scene) {
        o->scene_ = scene;
        o->crowdIndex_ = -1;
        o->stood_ = false;
        auto it = std::lower_bound(
            movers.begin(), movers.end(), o,
            [](NavMeshObstacle* a, NavMeshObstacle* b) { return a->sequence() < b->sequence(); });
        if (it == movers.end() || *it != o)
            movers.insert(it, o);
    }
    // True when it was one.
    bool LeaveMover(NavMeshObstacle* o) {
        auto it = std::find(movers.begin(), movers.end(), o);
        if (it == movers.end())
            return false;
        if (crowd && o->crowdIndex_ >= 0)
            crowd->removeAgent(o->crowdIndex_);
        o->crowdIndex_ = -1;
        o->scene_ = nullptr;
        movers.erase(it);
        return true;
    }

    // An obstacle told since it joined to carve, or to stop carving, changes sides.
    void Resort(NavMeshScene* scene) {
        for (size_t i = 0; i < obstacles.size();) {
            NavMeshObstacle* o = obstacles[i].item;
            if (o->carve) {
                ++i;
                continue;
            }
            Leave(obstacles, o);
            JoinMover(o, scene);
        }
        for (size_t i = 0; i < movers.size();) {
            NavMeshObstacle* o = movers[i];
            if (!o->carve) {
                ++i;
                continue;
            }
            LeaveMover(o);
            Join(obstacles, o, scene);
        }
    }

    // Tells the crowd where each moving obstacle stands and how fast it goes, before it steps.
    // It takes a walker's place in the crowd, so every walker near it sees it as one of its own
    // and steers round it, but it is marked as off the mesh: the crowd then never moves it,
    // pushes it aside or plans for it, and nothing of the mesh is looked up for it.
    void PlaceMovers(float dt) {
        for (NavMeshObstacle* o : movers) {
            const MoverBody body = BodyOf(*o);
            glm::vec3 v(0.0f);
            if (o->stood_ && dt > 0.0f) {
                v = (body.foot - o->lastAt_) / dt;
                v.y = 0.0f;
                if (glm::length(v) > kMoverTopSpeed)
                    v = glm::vec3(0.0f);
            }
            o->lastAt_ = body.foot;
            o->bodyRadius_ = body.params.radius;
            o->stood_ = true;
            float at[3], vel[3];
            Copy(body.foot, at);
            Copy(v, vel);
            if (o->crowdIndex_ < 0) {
                // A full crowd leaves it out until a walker makes room.
                o->crowdIndex_ = crowd->addAgent(at, &body.params);
                if (o->crowdIndex_ < 0)
                    continue;
            } else if (!SameParams(body.params, crowd->getAgent(o->crowdIndex_)->params)) {
                crowd->updateAgentParameters(o->crowdIndex_, &body.params);
            }
            dtCrowdAgent* ag = crowd->getEditableAgent(o->crowdIndex_);
            ag->state = DT_CROWDAGENT_STATE_INVALID;
            dtVcopy(ag->npos, at);
            dtVcopy(ag->vel, vel);
            dtVcopy(ag->dvel, vel);
            dtVcopy(ag->nvel, vel);
        }
    }

    // A tile to build: where it is, the shapes that reach it and, once built, its data.
    struct TileJob {
        int x = 0, z = 0;
        std::vector<const NavPrism*> surfaces, obstacles;
        uint64_t key = 0;
        bool known = false; // found among the tiles built before, here or in an earlier run
        NavTileData tile;
    };

    void Build(TileJob& job) const {
        job.tile = builder.Build(job.x, job.z, job.surfaces, job.obstacles);
    }

    // Tiles depend only on the shapes that reach them, so a tile built before from the same
    // shapes is taken as it was, and the others are built side by side (the first tiles of a
    // whole world are the slowest part of a start-up); they join the mesh one by one in their
    // order afterwards, so the mesh is the one a build one after another gives.
    void RebuildTiles(std::vector<TileJob>& jobs) {
        const float width = builder.tileWidth(), reach = builder.reach();
        std::vector<TileJob*> unknown;
        for (TileJob& job : jobs) {
            const glm::vec2 lo{job.x * width - reach, job.z * width - reach};
            const glm::vec2 hi{(job.x + 1) * width + reach, (job.z + 1) * width + reach};
            Collect(surfaces, lo, hi, job.surfaces);
            Collect(obstacles, lo, hi, job.obstacles);
            job.key = NavTileCache::KeyOf(settings, job.x, job.z, job.surfaces, job.obstacles);
            job.known = NavTileCache::Find(job.key, job.x, job.z, kMaxPolysPerTile, job.tile);
            if (!job.known)
                unknown.push_back(&job);
        }
        std::vector<std::thread> helpers;
        try {
            for (size_t i = 1; Threads::Available() && i < unknown.size(); ++i)
                helpers.emplace_back([this, job = unknown[i]] { Build(*job); });
        } catch (const std::system_error&) {
            // No thread to be had: the tiles it would have built are built here.
        }
        if (!unknown.empty())
            Build(*unknown.front());
        for (size_t i = helpers.size() + 1; i < unknown.size(); ++i)
            Build(*unknown[i]);
        for (std::thread& helper : helpers)
            helper.join();
        for (TileJob* job : unknown)
            NavTileCache::Add(job->key, job->tile);
        for (TileJob& job : jobs)
            AddTile(job.x, job.z, job.tile);
    }

    void AddTile(int tx, int tz, NavTileData tile) {
        ++tilesBuilt;
        if (const dtTileRef old = mesh->getTileRefAt(tx, tz, 0))
            mesh->removeTile(old, nullptr, nullptr);
        if (!tile.data)
            return;
        if (dtStatusFailed(mesh->addTile(tile.data, tile.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(tile.data);
            Log::Error("navigation: tile (" + std::to_string(tx) + ", " + std::to_string(tz) +
                       ") does not fit in the navigation mesh");
        }
    }

    // The height of the walkable surface under (x, z) nearest to `y`: the mesh is cut in whole
    // cells, so its own heights stand up to a cell above the floor.
    float SurfaceHeight(float x, float z, float y) const {
        float best = y, gap = -1.0f;
        for (const auto& s : surfaces)
            if (s.prism.Contains({x, z}) && (gap < 0.0f || std::abs(s.prism.top - y) < gap)) {
                gap = std::abs(s.prism.top - y);
                best = s.prism.top;
            }
        return best;
    }

    glm::vec3 OnGround(const float* p) const {
        return {p[0], SurfaceHeight(p[0], p[2], p[1]), p[2]};
    }

    bool Nearest(const glm::vec3& point, float reach, dtPolyRef& ref, float out[3]) const {
        float center[3], ext[3] = {reach, settings.agentHeight, reach};
        Copy(point, center);
        ref = 0;
        return query && dtStatusSucceed(query->findNearestPoly(center, ext, &filter, &ref, out)) &&
               ref != 0;
    }

    const dtCrowdAgent* CrowdAgent(const NavMeshAgent& a) const {
        return crowd && a.crowdIndex_ >= 0 ? crowd->getAgent(a.crowdIndex_) : nullptr;
    }
    dtCrowdAgent* EditableAgent(const NavMeshAgent& a) const {
        return crowd && a.crowdIndex_ >= 0 ? crowd->getEditableAgent(a.crowdIndex_) : nullptr;
    }
    static bool Walking(const dtCrowdAgent* ag) {
        return ag && ag->active && ag->state == DT_CROWDAGENT_STATE_WALKING;
    }
    static bool Partial(const dtCrowdAgent* ag) {
        return ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
               ag->corridor.getLastPoly() != ag->targetRef;
    }

    // Distance left along the corners the crowd steers by; exact once the path's end is among
    // them, which is all that the arrival test needs.
    static float CornerDistance(const dtCrowdAgent* ag) {
        if (ag->ncorners == 0)
            return Flat(ag->npos, ag->corridor.getTarget());
        float d = Flat(ag->npos, &ag->cornerVerts[0]);
        for (int i = 1; i < ag->ncorners; ++i)
            d += Flat(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
        if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
            d += Flat(&ag->cornerVerts[(ag->ncorners - 1) * 3], ag->corridor.getTarget());
        return d;
    }

    void ForgetPath(NavMeshAgent& a) {
        if (crowd && a.crowdIndex_ >= 0)
            crowd->resetMoveTarget(a.crowdIndex_);
        a.hasPath_ = false;
        a.atDestination_ = false;
        a.braking_ = false;
        a.stuck_ = false;
        a.sinceProgress_ = 0.0f;
    }

    void Leave(NavMeshAgent& a) {
        if (crowd && a.crowdIndex_ >= 0)
            crowd->removeAgent(a.crowdIndex_);
        a.crowdIndex_ = -1;
        ForgetPath(a);
    }

    // Puts the agent into the crowd where its object stands (again, when it was off the mesh or
    // someone moved it); its path is dropped.
    void Place(NavMeshAgent& a) {
        Leave(a);
        const dtCrowdAgentParams params = ParamsOf(a, true); // a new agent has no destination
        float pos[3];
        Copy(a.transform().position(), pos);
        a.crowdIndex_ = crowd->addAgent(pos, &params);
        a.lastPlaced_ = a.transform().position();
        if (a.crowdIndex_ < 0 && !a.warnedFull_) {
            a.warnedFull_ = true;
            Log::Warning("navigation: " + std::to_string(settings.maxAgents) +
                         " walkers are on the mesh already; " + a.gameObject()->Path() +
                         " stands still");
        }
    }

    // Brings the agent's crowd entry up to date with its object before anything asks about it.
    void Prepare(NavMeshAgent& a) {
        if (!crowd)
            return;
        const dtCrowdAgent* ag = CrowdAgent(a);
        const glm::vec3 now = a.transform().position();
        const bool moved =
            glm::any(glm::greaterThan(glm::abs(now - a.lastPlaced_), glm::vec3(kPlacedSlack)));
        if (!ag || moved || !Walking(ag)) {
            Place(a);
            ag = CrowdAgent(a);
        }
        if (!ag)
            return;
        const bool standing = ag->targetState == DT_CROWDAGENT_TARGET_NONE && ag->dvel[0] == 0.0f &&
                              ag->dvel[1] == 0.0f && ag->dvel[2] == 0.0f;
        const dtCrowdAgentParams params = ParamsOf(a, standing);
        if (!SameParams(params, ag->params))
            crowd->updateAgentParameters(a.crowdIndex_, &params);
    }

    bool SetDestination(NavMeshAgent& a, const glm::vec3& target) {
        Prepare(a);
        ForgetPath(a);
        dtCrowdAgent* ag = EditableAgent(a);
        if (!Walking(ag))
            return false;
        dtPolyRef endRef = 0;
        float endPos[3];
        if (!Nearest(target, kSnapReach, endRef, endPos))
            return false;
        const dtPolyRef startRef = ag->corridor.getFirstPoly();
        int n = 0;
        const dtStatus status =
            query->findPath(startRef, endRef, ag->npos, endPos, &filter, path.data(), &n, kMaxPath);
        if (dtStatusFailed(status) || n == 0 || path[n - 1] != endRef)
            return false;
        // The whole way is known: hand it to the agent as the crowd would once it had planned it.
        ag->corridor.setCorridor(endPos, path.data(), n);
        ag->boundary.reset();
        ag->partial = false;
        ag->targetRef = endRef;
        dtVcopy(ag->targetPos, endPos);
        ag->targetPathqRef = DT_PATHQ_INVALID;
        ag->targetReplan = false;
        ag->targetReplanTime = 0.0f;
        ag->targetState = DT_CROWDAGENT_TARGET_VALID;
        a.hasPath_ = true;
        a.onMesh_ = OnGround(endPos);
        a.progressMark_ = Vec(ag->npos);
        return true;
    }

    // After each crowd step: has the agent arrived, is it stuck, has its way gone?
    void Watch(NavMeshAgent& a, float dt) {
        const dtCrowdAgent* ag = CrowdAgent(a);
        if (!a.hasPath_ || a.atDestination_ || !Walking(ag))
            return;
        const float stop = std::max(a.stoppingDistance, kArrivalTolerance);
        if (a.braking_) {
            if (Flat(ag->npos, glm::value_ptr(a.onMesh_)) <= stop || dtVlen(ag->vel) < kStill)
                Arrive(a);
            return;
        }
        if (ag->targetState == DT_CROWDAGENT_TARGET_NONE ||
            ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            // Its destination went from the mesh and nothing near it is left.
            ForgetPath(a);
            return;
        }
        if (StoodOn(a, ag)) {
            // Someone stands on its spot: it stops beside them rather than circling them.
            Arrive(a);
            return;
        }
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && !Partial(ag) && EndInSight(ag)) {
            const float left = CornerDistance(ag);
            if (left <= stop) {
                Arrive(a);
                return;
            }
            // Brakes in time to come to a stand at its stopping distance rather than past it
            // (the crowd's own slowing down near the end lags behind at full speed).
            const float v = dtVlen(ag->vel);
            const float braking = a.acceleration > 0.0f ? v * v / (2.0f * a.acceleration) : 0.0f;
            if (left <= stop + braking) {
                a.braking_ = true;
                crowd->resetMoveTarget(a.crowdIndex_);
                return;
            }
        }
        const glm::vec3 now = Vec(ag->npos);
        if (a.isStopped || a.speed <= 0.0f ||
            glm::length(glm::vec2(now.x - a.progressMark_.x, now.z - a.progressMark_.z)) >=
                kProgress) {
            a.progressMark_ = now;
            a.sinceProgress_ = 0.0f;
            a.stuck_ = false;
            return;
        }
        a.sinceProgress_ += dt;
        a.stuck_ = a.sinceProgress_ >= kStuckTime;
    }

    // Whether a moving obstacle covers the agent's destination and the agent stands against it.
    bool StoodOn(const NavMeshAgent& a, const dtCrowdAgent* ag) const {
        const glm::vec2 self{ag->npos[0], ag->npos[2]}, spot{a.onMesh_.x, a.onMesh_.z};
        for (const NavMeshObstacle* o : movers) {
            if (o->crowdIndex_ < 0)
                continue;
            const glm::vec2 body{o->lastAt_.x, o->lastAt_.z};
            const float apart = ag->params.radius + o->bodyRadius_;
            if (glm::distance(body, spot) < apart && glm::distance(body, self) <= apart + kTouching)
                return true;
        }
        return false;
    }

    void Arrive(NavMeshAgent& a) {
        a.atDestination_ = true;
        a.braking_ = false;
        a.stuck_ = false;
        crowd->resetMoveTarget(a.crowdIndex_);
    }

    static bool EndInSight(const dtCrowdAgent* ag) {
        return ag->ncorners == 0 || (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END);
    }

    // Writes where the crowd put the agent to its object, turning it towards its way.
    void Follow(NavMeshAgent& a, float dt) {
        const dtCrowdAgent* ag = CrowdAgent(a);
        if (!Walking(ag))
            return;
        Transform& t = a.transform();
        const glm::vec3 at = OnGround(ag->npos);
        if (at != a.lastPlaced_) {
            t.SetPosition(at);
            a.lastPlaced_ = t.position();
        }
        const glm::vec2 v{ag->vel[0], ag->vel[2]};
        if (glm::length(v) <= kTurnSpeed || dt <= 0.0f)
            return;
        const glm::vec3 euler = t.eulerAngles();
        const float want = glm::degrees(std::atan2(v.x, v.y));
        float turn = std::remainder(want - euler.y, 360.0f);
        const float most = std::max(a.angularSpeed, 0.0f) * dt;
        turn = std::clamp(turn, -most, most);
        t.SetEulerAngles({euler.x, euler.y + turn, euler.z});
    }

    float Remaining(const NavMeshAgent& a) {
        const dtCrowdAgent* ag = CrowdAgent(a);
        if (!a.hasPath_ || !ag)
            return 0.0f;
        if (a.atDestination_ || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
            return Flat(ag->npos, glm::value_ptr(a.onMesh_));
        int n = 0;
        if (dtStatusFailed(query->findStraightPath(
                ag->corridor.getPos(), ag->corridor.getTarget(), ag->corridor.getPath(),
                ag->corridor.getPathCount(), corners.data(), nullptr, nullptr, &n, kMaxCorners)))
            return CornerDistance(ag);
        float d = 0.0f;
        for (int i = 1; i < n; ++i)
            d += Flat(&corners[(i - 1) * 3], &corners[i * 3]);
        return d;
    }
};

NavMeshScene::NavMeshScene(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>()) {
    // Room for the walkers, obstacles and floors of a full world, so that one switched on in
    // play (a customer walking in, a bought machine) grows no list in its frame.
    constexpr size_t kMembersAhead = 128;
    impl_->agents.Reserve(kMembersAhead);
    impl_->obstacles.reserve(kMembersAhead);
    impl_->surfaces.reserve(kMembersAhead);
    impl_->movers.reserve(8);
}

NavMeshScene::~NavMeshScene() {
    // The tiles this scene built are the ones the next start-up of its world asks for first.
    NavTileCache::Save();
    for (NavMeshAgent* a : impl_->agents.items())
        a->scene_ = nullptr;
    for (auto& o : impl_->obstacles)
        o.item->scene_ = nullptr;
    for (NavMeshObstacle* o : impl_->movers)
        o->scene_ = nullptr;
    for (auto& s : impl_->surfaces)
        s.item->scene_ = nullptr;
}

void NavMeshScene::Install(Engine& engine, const std::shared_ptr<NavMeshScene>& self) {
    engine.AddStageHook(Engine::Stage::Tweens,
                        [self] { self->Step(self->engine_->time().deltaTime); });
}

NavMeshScene& NavMeshScene::Of(Engine& engine) {
    return ModuleOf<NavMeshScene>(engine);
}

NavMeshScene& NavMeshScene::Current() {
    return Of(Engine::Current());
}

const NavMeshBuildSettings& NavMeshScene::settings() const {
    return impl_->settings;
}

void NavMeshScene::SetSettings(const NavMeshBuildSettings& settings) {
    Impl& m = *impl_;
    // Agents leave the old crowd with their destinations noted, and ask again on the new mesh.
    std::vector<std::pair<NavMeshAgent*, glm::vec3>> walking;
    for (NavMeshAgent* a : m.agents.items()) {
        if (a->hasPath_ && !a->atDestination_)
            walking.emplace_back(a, a->destination_);
        m.Leave(*a);
    }
    m.Free();
    m.dirty.clear();
    m.settings = settings;
    m.settings.agentRadius = std::max(m.settings.agentRadius, 0.0f);
    m.settings.cellSize = std::max(m.settings.cellSize, 0.01f);
    m.settings.cellHeight = std::max(m.settings.cellHeight, 0.01f);
    m.settings.tileCells = std::clamp(m.settings.tileCells, 8, 1024);
    m.builder = NavMeshTileBuilder(m.settings);
    for (auto& [agent, target] : walking)
        SetDestination(*agent, target);
}

void NavMeshScene::UpdateMesh() {
    BuildTiles(std::numeric_limits<int>::max());
}

void NavMeshScene::BuildTiles(int most) {
    Impl& m = *impl_;
    m.Resort(this);
    if (!m.mesh) {
        if (m.surfaces.empty() || !m.Create())
            return;
    }
    // Pieces moved since the last build count as gone from where they were and new where they are.
    // Only a piece whose placement or values changed has its shape made again: most stand.
    auto refresh = [&m](auto& list) {
        for (auto& e : list) {
            const uint64_t placed = e.item->transform().worldVersion();
            const ShapeInputs inputs = InputsOf(*e.item);
            if (placed == e.placed && std::memcmp(&inputs, &e.inputs, sizeof inputs) == 0)
                continue;
            e.placed = placed;
            e.inputs = inputs;
            const NavPrism now = PrismOf(*e.item);
            if (now == e.prism)
                continue;
            m.MarkDirty(e.prism);
            m.MarkDirty(now);
            e.prism = now;
        }
    };
    refresh(m.surfaces);
    refresh(m.obstacles);
    // In batches of a step's tiles at the most, so a whole world's build keeps a few threads.
    std::vector<Impl::TileJob> jobs;
    const bool building = most > 0 && !m.dirty.empty();
    while (most > 0 && !m.dirty.empty()) {
        jobs.clear();
        for (; most > 0 && !m.dirty.empty() && jobs.size() < static_cast<size_t>(kTilesPerStep);
             --most) {
            jobs.emplace_back();
            std::tie(jobs.back().x, jobs.back().z) = *m.dirty.begin();
            m.dirty.erase(m.dirty.begin());
        }
        m.RebuildTiles(jobs);
    }
    // A complete mesh is what the next start-up of this world will ask for first.
    if (building && m.dirty.empty())
        NavTileCache::Save();
}

void NavMeshScene::Step(float dt) {
    Impl& m = *impl_;
    BuildTiles(kTilesPerStep);
    if (!m.crowd)
        return;
    const std::vector<NavMeshAgent*>& agents = m.agents.items();
    m.PlaceMovers(dt);
    for (NavMeshAgent* a : agents)
        m.Prepare(*a);
    if (dt > 0.0f) {
        const int steps = std::max(1, static_cast<int>(std::ceil(dt / kLongestStep - 1e-4f)));
        const float h = dt / static_cast<float>(steps);
        for (int s = 0; s < steps; ++s) {
            m.crowd->update(h, nullptr);
            for (NavMeshAgent* a : agents)
                m.Watch(*a, h);
        }
    }
    for (NavMeshAgent* a : agents)
        m.Follow(*a, dt);
}

bool NavMeshScene::SamplePosition(const glm::vec3& point, float maxDistance, glm::vec3& onMesh) {
    UpdateMesh();
    dtPolyRef ref = 0;
    float nearest[3];
    const float reach = std::max(maxDistance, 0.0f);
    if (!impl_->Nearest(point, reach, ref, nearest))
        return false;
    if (std::hypot(nearest[0] - point.x, nearest[2] - point.z) > reach)
        return false;
    onMesh = impl_->OnGround(nearest);
    return true;
}

bool NavMeshScene::CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& out) {
    UpdateMesh();
    Impl& m = *impl_;
    out.status = NavMeshPathStatus::PathInvalid;
    out.corners.clear();
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    if (!m.Nearest(from, kSnapReach, startRef, startPos) ||
        !m.Nearest(to, kSnapReach, endRef, endPos))
        return false;
    int n = 0;
    if (dtStatusFailed(m.query->findPath(startRef, endRef, startPos, endPos, &m.filter,
                                         m.path.data(), &n, kMaxPath)) ||
        n == 0)
        return false;
    int corners = 0;
    if (dtStatusFailed(m.query->findStraightPath(startPos, endPos, m.path.data(), n,
                                                 m.corners.data(), nullptr, nullptr, &corners,
                                                 kMaxCorners)))
        return false;
    for (int i = 0; i < corners; ++i)
        out.corners.push_back(m.OnGround(&m.corners[i * 3]));
    const bool complete = m.path[n - 1] == endRef;
    out.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return complete;
}

int NavMeshScene::tileCount() const {
    const dtNavMesh* mesh = impl_->mesh;
    if (!mesh)
        return 0;
    int n = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh->getTile(i); t->header)
            ++n;
    return n;
}

int NavMeshScene::polygonCount() const {
    const dtNavMesh* mesh = impl_->mesh;
    if (!mesh)
        return 0;
    int n = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh->getTile(i); t->header)
            n += t->header->polyCount;
    return n;
}

int NavMeshScene::tilesBuilt() const {
    return impl_->tilesBuilt;
}

void NavMeshScene::Add(NavMeshAgent* agent) {
    agent->scene_ = this;
    agent->crowdIndex_ = -1;
    impl_->agents.Add(agent);
}

void NavMeshScene::Remove(NavMeshAgent* agent) {
    impl_->Leave(*agent);
    impl_->agents.Remove(agent);
    agent->scene_ = nullptr;
}

void NavMeshScene::Add(NavMeshObstacle* obstacle) {
    if (obstacle->carve)
        impl_->Join(impl_->obstacles, obstacle, this);
    else
        impl_->JoinMover(obstacle, this);
}

void NavMeshScene::Remove(NavMeshObstacle* obstacle) {
    if (!impl_->LeaveMover(obstacle))
        impl_->Leave(impl_->obstacles, obstacle);
}

void NavMeshScene::Add(NavMeshSurface* surface) {
    impl_->Join(impl_->surfaces, surface, this);
}

void NavMeshScene::Remove(NavMeshSurface* surface) {
    impl_->Leave(impl_->surfaces, surface);
}

bool NavMeshScene::SetDestination(NavMeshAgent& agent, const glm::vec3& target) {
    UpdateMesh();
    return impl_->SetDestination(agent, target);
}

bool NavMeshScene::Warp(NavMeshAgent& agent, const glm::vec3& position) {
    UpdateMesh();
    Impl& m = *impl_;
    dtPolyRef ref = 0;
    float nearest[3];
    if (!m.crowd || !m.Nearest(position, kSnapReach, ref, nearest))
        return false;
    Transform& t = agent.transform();
    const glm::vec3 was = t.position();
    t.SetPosition(m.OnGround(nearest));
    m.Place(agent);
    if (!m.CrowdAgent(agent)) { // the crowd is full: it stays where it was
        t.SetPosition(was);
        agent.lastPlaced_ = t.position();
        return false;
    }
    m.Follow(agent, 0.0f);
    return true;
}

void NavMeshScene::ResetPath(NavMeshAgent& agent) {
    impl_->ForgetPath(agent);
}

glm::vec3 NavMeshScene::Velocity(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = impl_->CrowdAgent(agent);
    return Impl::Walking(ag) ? Vec(ag->vel) : glm::vec3(0.0f);
}

float NavMeshScene::RemainingDistance(const NavMeshAgent& agent) const {
    return impl_->Remaining(agent);
}

NavMeshPathStatus NavMeshScene::PathStatus(const NavMeshAgent& agent) const {
    const dtCrowdAgent* ag = impl_->CrowdAgent(agent);
    if (!agent.hasPath_ || !ag)
        return NavMeshPathStatus::PathInvalid;
    return Impl::Partial(ag) ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
}

bool NavMeshScene::IsOnMesh(const NavMeshAgent& agent) const {
    return Impl::Walking(impl_->CrowdAgent(agent));
}

bool NavMesh::SamplePosition(const glm::vec3& point, float maxDistance, glm::vec3& onMesh) {
    return NavMeshScene::Current().SamplePosition(point, maxDistance, onMesh);
}

bool NavMesh::CalculatePath(const glm::vec3& from, const glm::vec3& to, NavMeshPath& path) {
    return NavMeshScene::Current().CalculatePath(from, to, path);
}

} // namespace engine
