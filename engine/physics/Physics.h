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
    bool StillThere(const Event& e) const;
    void Dispatch(const std::vector<Event>& events, bool enter);

    Engine* engine_;
    SequencedList<Collider> colliders_;
    std::vector<Pair> pairs_;
    // Scratch lists kept between frames, so a frame allocates nothing once they have grown.
    struct Placed {
        const WorldShape* shape; // the collider's kept one
        glm::vec3 lo, hi;        // bounds
        bool trigger;
    };
    std::vector<Placed> shapes_;
    // The colliders by the low end of their bounds along x, kept from frame to frame: things
    // move little between frames, so putting it back in order is a short insertion sort.
    std::vector<size_t> order_;
    bool listChanged_ = true;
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
