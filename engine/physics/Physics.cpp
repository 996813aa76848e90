/*
 * Finds which colliders overlap at the physics stage and tells their objects what began and what
 * ended. Simulate refreshes the shapes, sweeps them along x for candidate pairs, tests those
 * exactly and compares the sorted result with the previous stage's pairs. The differences become
 * exit and enter events, sent only after the new pairs are in place. Handlers may switch colliders
 * off or on meanwhile, so events carry entry counts that are checked before delivery. Sphere
 * queries skip the pairs and test the listed colliders directly.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"

#include <algorithm>

namespace engine {

void PhysicsScene::Install(Engine& engine, const std::shared_ptr<PhysicsScene>& self) {
    // The hook holds its own share of the scene, so the scene lives at least as long as the hook
    // does.
    engine.AddStageHook(Engine::Stage::Physics, [self] { self->Simulate(); });
}

PhysicsScene& PhysicsScene::Of(Engine& engine) {
    return ModuleOf<PhysicsScene>(engine);
}

PhysicsScene& PhysicsScene::Current() {
    return Of(Engine::Current());
}

void PhysicsScene::Add(Collider* c) {
    if (c->scene_ == this)
        return;
    c->scene_ = this;
    // Moves on with each entry, so an event noted before a collider left and came back no longer
    // matches it in StillThere.
    ++c->entries_;
    colliders_.Add(c);
    listChanged_ = true;
}

void PhysicsScene::Remove(Collider* c) {
    if (c->scene_ != this)
        return;
    c->scene_ = nullptr;
    colliders_.Remove(c);
    // order_ holds positions in the list, and these shift when a collider leaves; the flag makes
    // Simulate build it anew.
    listChanged_ = true;
    // Its overlaps end without a word to either side.
    pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(),
                                [c](const Pair& p) { return p.a == c || p.b == c; }),
                 pairs_.end());
}

// Colliders of one object, or of an object and the parts below it, are one body: they overlap
// for good and would only tell each other about themselves.
static bool OneBody(const Collider* a, const Collider* b) {
    return a->gameObject()->IsChildOf(b->gameObject()) ||
           b->gameObject()->IsChildOf(a->gameObject());
}

// Simulate sorts the new pairs with this and then merges them with the old ones by the same rule,
// so both uses must agree.
bool PhysicsScene::PairBefore(const Pair& x, const Pair& y) {
    if (x.a->sequence() != y.a->sequence())
        return x.a->sequence() < y.a->sequence();
    return x.b->sequence() < y.b->sequence();
}

namespace {
// Room made with the scene for the colliders of a full world and the pairs touching at once, so
// that a purchase's new colliders or a crowd at the counter grow no list in their frame.
constexpr size_t kCollidersAhead = 512;
constexpr size_t kPairsAhead = 256;
} // namespace

PhysicsScene::PhysicsScene(Engine& engine) : engine_(&engine) {
    colliders_.Reserve(kCollidersAhead);
    shapes_.reserve(kCollidersAhead);
    order_.reserve(kCollidersAhead);
    pairs_.reserve(kPairsAhead);
    next_.reserve(kPairsAhead);
    exits_.reserve(kPairsAhead);
    enters_.reserve(kPairsAhead);
}

bool PhysicsScene::AreOverlapping(const Collider* a, const Collider* b) const {
    if (!a || !b || a == b)
        return false;
    // Pairs are stored with the earlier collider first: sequences 7 and 3 have to be looked up as
    // (3, 7).
    if (b->sequence() < a->sequence())
        std::swap(a, b);
    return std::any_of(pairs_.begin(), pairs_.end(),
                       [a, b](const Pair& p) { return p.a == a && p.b == b; });
}

void PhysicsScene::Simulate() {
    const std::vector<Collider*>& list = colliders_.items();
    const size_t n = list.size();
    shapes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Placed& p = shapes_[i];
        // Must come before the bounds are read, since shape() is what brings lo_ and hi_ up to
        // date.
        p.shape = &list[i]->shape();
        p.lo = list[i]->lo_;
        p.hi = list[i]->hi_;
        p.trigger = list[i]->actsAsTrigger();
    }

    // Sweep along x: only colliders whose extents along x meet can overlap.
    if (listChanged_) {
        order_.resize(n);
        for (size_t i = 0; i < n; ++i)
            order_[i] = i;
        listChanged_ = false;
    }
    // Lower ends 5, 2, 3 turn order_ from 0, 1, 2 into 1, 0, 2 and then 1, 2, 0. Equal ends keep
    // their places.
    for (size_t i = 1; i < n; ++i) {
        const size_t moving = order_[i];
        const float x = shapes_[moving].lo.x;
        size_t j = i;
        for (; j > 0 && shapes_[order_[j - 1]].lo.x > x; --j)
            order_[j] = order_[j - 1];
        order_[j] = moving;
    }
    next_.clear();
    for (size_t oi = 0; oi < n; ++oi) {
        const size_t i = order_[oi];
        const Placed& a = shapes_[i];
        // Lower ends only rise from here, so the first one past a's upper end finishes the search.
        // With a reaching from 0 to 2, neighbours starting at 1 and 2 are tested and one at 3
        // stops the loop.
        for (size_t oj = oi + 1; oj < n && shapes_[order_[oj]].lo.x <= a.hi.x; ++oj) {
            const size_t j = order_[oj];
            const Placed& b = shapes_[j];
            if (!a.trigger && !b.trigger)
                continue;
            if (a.lo.y > b.hi.y || b.lo.y > a.hi.y || a.lo.z > b.hi.z || b.lo.z > a.hi.z)
                continue;
            if (!Overlaps(*a.shape, *b.shape) || OneBody(list[i], list[j]))
                continue;
            // The list is in creation order, so the smaller index is the earlier collider, as Pair
            // and AreOverlapping expect.
            next_.push_back(i < j ? Pair{list[i], list[j]} : Pair{list[j], list[i]});
        }
    }
    std::sort(next_.begin(), next_.end(), PairBefore);

    exits_.clear();
    enters_.clear();
    auto event = [](const Pair& p) { return Event{p.a, p.b, p.a->entries_, p.b->entries_}; };
    // Walks both sorted lists together: a pair only in the old one has ended, one only in the new
    // has begun, one in both goes on silently. Old (1,2), (1,5) against new (1,5), (2,3) gives an
    // exit for (1,2) and an enter for (2,3).
    size_t i = 0, j = 0;
    while (i < pairs_.size() || j < next_.size()) {
        if (j == next_.size() || (i < pairs_.size() && PairBefore(pairs_[i], next_[j]))) {
            exits_.push_back(event(pairs_[i++]));
        } else if (i == pairs_.size() || PairBefore(next_[j], pairs_[i])) {
            enters_.push_back(event(next_[j++]));
        } else {
            ++i;
            ++j;
        }
    }
    // Swapped before the events go out, so a handler that asks AreOverlapping gets this stage's
    // answer, and a Remove during the events edits pairs_, not the lists being walked.
    pairs_.swap(next_);

    Dispatch(exits_, false);
    Dispatch(enters_, true);
}

bool PhysicsScene::StillThere(const Event& e) const {
    return e.a->scene_ == this && e.b->scene_ == this && e.a->entries_ == e.entriesA &&
           e.b->entries_ == e.entriesB;
}

void PhysicsScene::Dispatch(const std::vector<Event>& events, bool enter) {
    auto tell = [enter](GameObject* go, Collider* other) {
        // The count is taken first, so components added by a handler do not hear this event; the
        // second bound covers a list that shrinks meanwhile.
        const size_t count = go->components().size();
        for (size_t k = 0; k < count && k < go->components().size(); ++k) {
            Component* c = go->components()[k].get();
            if (!c->isActiveAndEnabled())
                continue;
            if (enter)
                c->OnTriggerEnter(other);
            else
                c->OnTriggerExit(other);
        }
    };
    for (size_t k = 0; k < events.size(); ++k) {
        const Event e = events[k];
        if (!StillThere(e))
            continue;
        tell(e.a->gameObject(), e.b);
        // The first object's handlers may have switched either collider off, so the second object
        // is told only if both are still in.
        if (!StillThere(e))
            continue;
        tell(e.b->gameObject(), e.a);
    }
}

std::vector<Collider*> PhysicsScene::OverlapSphere(const glm::vec3& point, float radius,
                                                   uint32_t layerMask, bool includeTriggers) const {
    WorldShape probe;
    probe.center = point;
    // A negative radius becomes a point, which still finds the volumes it lies inside.
    probe.radius = std::max(radius, 0.0f);
    std::vector<Collider*> out;
    for (Collider* c : colliders_.items()) {
        const int layer = c->layer();
        // Layers outside 0 to 31 match no mask and are left out before the shift, which would be
        // undefined for them. Layer 3 tests the bit of value 8.
        if (layer < 0 || layer >= 32 || !(layerMask & (1u << layer)))
            continue;
        if (!includeTriggers && c->actsAsTrigger())
            continue;
        // Brought up to date on request, so the query sees a collider where it is now, even if it
        // moved after the last stage.
        const WorldShape& s = c->shape();
        if (BoundsOverlap(probe, s) && Overlaps(probe, s))
            out.push_back(c);
    }
    return out;
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& point, float radius,
                                              uint32_t layerMask, bool includeTriggers) {
    return PhysicsScene::Current().OverlapSphere(point, radius, layerMask, includeTriggers);
}

} // namespace engine
