#pragma once

#include "engine/core/EngineModule.h"
#include "engine/physics/Collider.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Engine;

// The colliders of one engine and the overlaps between them. At the physics stage of every
// frame it tests the colliders where the last frame left them, and tells both sides of each pair
// that began or ended to overlap. Only pairs with a trigger in them count; two solid bodies
// never report each other.
//
// Events come in a fixed order: first every pair that ended, then every pair that began, each
// ordered by the creation order of the pair's first and then its second collider; within a pair
// the first collider's object hears first. A player stepping from one pad straight onto the next
// thus leaves the first before entering the second. A collider that drops out during the events
// (switched off by a handler) gets no more of them.
//
// Most colliders stand (pads, shelves, counters, zones): one whose volume and kind have not
// changed for a while joins the still colliders, and leaves them at its first change. They are
// put into a grid on the ground, made again only when one joins them or one of them leaves the
// scene. Each frame tests only the colliders that moved lately, against each other and against
// the grid; a pair of still colliders overlaps exactly as it did the frame before. A frame's cost
// thus follows what moves, not what stands.
class PhysicsScene {
public:
    explicit PhysicsScene(Engine& engine);
    static void Install(Engine& engine, const std::shared_ptr<PhysicsScene>& self);
    static PhysicsScene& Of(Engine& engine);
    static PhysicsScene& Current();

    // Active, enabled colliders in creation order.
    const std::vector<Collider*>& colliders() const { return colliders_.items(); }
    // Overlapping pairs (with a trigger in them) as the last physics stage found them.
    size_t pairCount() const { return pairs_.size(); }
    bool AreOverlapping(const Collider* a, const Collider* b) const;

    // The physics stage: overlap tests and the enter and exit events.
    void Simulate();

    // Colliders whose volume shares space with the sphere, on the layers of `layerMask` (bit n
    // for layer n), in creation order.
    std::vector<Collider*> OverlapSphere(const glm::vec3& point, float radius,
                                         uint32_t layerMask = ~0u,
                                         bool includeTriggers = true) const;

private:
    friend class Collider;

    struct Pair {
        Collider* a; // the earlier of the two
        Collider* b;
    };
    struct Event {
        Collider* a;
        Collider* b;
        uint32_t entriesA;
        uint32_t entriesB;
    };

    void Add(Collider* c);
    void Remove(Collider* c);
    static bool PairBefore(const Pair& x, const Pair& y);
    // Sorts each collider into moving or still for this frame; true when one became still.
    bool SortMovingFromStill();
    void BuildStillGrid();
    // Pairs of a moving collider with the still ones whose grid cells it reaches.
    void MeetStill(Collider* moving);
    void Meet(Collider* a, Collider* b);
    bool StillThere(const Event& e) const;
    void Dispatch(const std::vector<Event>& events, bool enter);

    Engine* engine_;
    SequencedList<Collider> colliders_;
    std::vector<Pair> pairs_;
    // Scratch lists kept between frames, so a frame allocates nothing once they have grown.
    // The colliders that moved lately, by the low end of their bounds along x.
    std::vector<Collider*> moving_;
    // The still colliders in square cells on the ground (x, z), each cell's list one run of
    // `items`; those reaching over too many cells are kept aside and met by every mover.
    struct StillGrid {
        glm::vec2 origin{0.0f};
        float cell = 1.0f;
        int nx = 0, nz = 0;
        std::vector<uint32_t> cellStart; // nx * nz + 1 offsets into items
        std::vector<Collider*> items;
        std::vector<Collider*> wide;
    };
    StillGrid grid_;
    bool gridStale_ = true;
    uint64_t search_ = 0; // numbers the searches of the grid, so a collider met twice counts once
    std::vector<Pair> next_;
    std::vector<Event> exits_;
    std::vector<Event> enters_;
};

// Queries on the current engine's colliders.
struct Physics {
    static constexpr uint32_t kAllLayers = ~0u;
    static std::vector<Collider*> OverlapSphere(const glm::vec3& point, float radius,
                                                uint32_t layerMask = kAllLayers,
                                                bool includeTriggers = true);
};

} // namespace engine
