#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    ++c->entries_;
    c->newInScene_ = true;
    c->still_ = false;
    c->stillFor_ = 0;
    colliders_.Add(c);
}

void PhysicsScene::Remove(Collider* c) {
    if (c->scene_ != this)
        return;
    c->scene_ = nullptr;
    colliders_.Remove(c);
    c->still_ = false;
    if (c->inGrid_) {
        c->inGrid_ = false;
        gridStale_ = true; // the grid must not keep a collider that may be freed
    }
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

// A collider joins the still ones after this many physics stages without a change (half a second
// at 60 frames), so a worker pausing at a station or a customer in a queue does not make the grid
// again at every step.
constexpr uint32_t kSettleStages = 30;
// The grid's cells: about a pad's size, and never more than this many along a side.
constexpr float kCellSize = 4.0f;
constexpr int kMostCellsPerSide = 128;
// A still collider over more cells than this (the market's boundary, a wide zone) is met by every
// mover rather than listed in each of its cells.
constexpr int kWideCells = 16;

// The cell along one axis that `v` falls in, clamped into the grid; a value that is not a number
// falls in the first, where the bounds test turns it away.
int CellOf(float v, float origin, float cell, int count) {
    const float f = (v - origin) / cell;
    if (!(f >= 0.0f))
        return 0;
    if (f >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int>(f);
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

PhysicsScene::PhysicsScene(Engine& engine) : engine_(&engine) {
    colliders_.Reserve(kCollidersAhead);
    moving_.reserve(kCollidersAhead);
    grid_.items.reserve(kCollidersAhead * 4);
    grid_.wide.reserve(kCollidersAhead);
    grid_.cellStart.reserve(static_cast<size_t>(kMostCellsPerSide + 1) * (kMostCellsPerSide + 1) +
                            1);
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

bool PhysicsScene::SortMovingFromStill() {
    bool joined = false;
    moving_.clear();
    for (Collider* c : colliders_.items()) {
        c->shape();
        const bool trigger = c->actsAsTrigger();
        const bool changed = c->newInScene_ || c->shapeMade_ != c->shapeSimulated_ ||
                             trigger != c->triggerSimulated_;
        c->newInScene_ = false;
        c->shapeSimulated_ = c->shapeMade_;
        c->triggerSimulated_ = trigger;
        if (changed) {
            // Off the still ones at once; its grid cells pass over it until the grid is made again.
            c->still_ = false;
            c->stillFor_ = 0;
        } else if (!c->still_ && ++c->stillFor_ >= kSettleStages) {
            c->still_ = true;
            joined = true;
        }
        if (!c->still_) {
            // By the low end of its bounds along x, for the sweep among the movers.
            size_t j = moving_.size();
            moving_.push_back(c);
            for (; j > 0 && moving_[j - 1]->lo_.x > c->lo_.x; --j)
                moving_[j] = moving_[j - 1];
            moving_[j] = c;
        }
    }
    return joined;
}

void PhysicsScene::BuildStillGrid() {
    gridStale_ = false;
    StillGrid& g = grid_;
    g.items.clear();
    g.wide.clear();
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (Collider* c : colliders_.items()) {
        c->inGrid_ = c->still_;
        if (c->still_ && Finite(c->lo_) && Finite(c->hi_)) {
            lo = glm::min(lo, glm::vec2(c->lo_.x, c->lo_.z));
            hi = glm::max(hi, glm::vec2(c->hi_.x, c->hi_.z));
        }
    }
    g.nx = g.nz = 0;
    if (lo.x <= hi.x) {
        const glm::vec2 extent = hi - lo;
        g.origin = lo;
        g.cell = std::max(kCellSize, std::max(extent.x, extent.y) / kMostCellsPerSide);
        g.nx = static_cast<int>(extent.x / g.cell) + 1;
        g.nz = static_cast<int>(extent.y / g.cell) + 1;
    }
    g.cellStart.assign(static_cast<size_t>(g.nx) * g.nz + 1, 0);
    // Two passes over the still colliders: count each cell's, then place them.
    for (int pass = 0; pass < 2; ++pass) {
        for (Collider* c : colliders_.items()) {
            if (!c->still_)
                continue;
            const bool finite = Finite(c->lo_) && Finite(c->hi_);
            const int x0 = CellOf(c->lo_.x, g.origin.x, g.cell, g.nx);
            const int x1 = CellOf(c->hi_.x, g.origin.x, g.cell, g.nx);
            const int z0 = CellOf(c->lo_.z, g.origin.y, g.cell, g.nz);
            const int z1 = CellOf(c->hi_.z, g.origin.y, g.cell, g.nz);
            if (!finite || (x1 - x0 + 1) * (z1 - z0 + 1) > kWideCells) {
                if (pass == 0)
                    g.wide.push_back(c);
                continue;
            }
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    const size_t cell = static_cast<size_t>(z) * g.nx + x;
                    if (pass == 0)
                        ++g.cellStart[cell + 1];
                    else
                        g.items[g.cellStart[cell]++] = c;
                }
        }
        if (pass == 0) {
            for (size_t k = 1; k < g.cellStart.size(); ++k)
                g.cellStart[k] += g.cellStart[k - 1];
            g.items.resize(g.cellStart.back());
        }
    }
    // Placing moved each cell's start to its end, the next one's start: shift them back.
    for (size_t k = g.cellStart.size() - 1; k > 0; --k)
        g.cellStart[k] = g.cellStart[k - 1];
    g.cellStart[0] = 0;
}

void PhysicsScene::Meet(Collider* a, Collider* b) {
    if (!a->triggerSimulated_ && !b->triggerSimulated_)
        return;
    if (a->lo_.x > b->hi_.x || b->lo_.x > a->hi_.x || a->lo_.y > b->hi_.y || b->lo_.y > a->hi_.y ||
        a->lo_.z > b->hi_.z || b->lo_.z > a->hi_.z)
        return;
    if (!Overlaps(a->shape_, b->shape_) || OneBody(a, b))
        return;
    next_.push_back(a->sequence() < b->sequence() ? Pair{a, b} : Pair{b, a});
}

void PhysicsScene::MeetStill(Collider* moving) {
    const uint64_t search = ++search_;
    auto meet = [&](Collider* s) {
        if (!s->still_ || s->visited_ == search)
            return;
        s->visited_ = search;
        Meet(moving, s);
    };
    for (Collider* s : grid_.wide)
        meet(s);
    const StillGrid& g = grid_;
    if (g.nx == 0 || moving->hi_.x < g.origin.x || moving->hi_.z < g.origin.y ||
        moving->lo_.x > g.origin.x + g.cell * g.nx || moving->lo_.z > g.origin.y + g.cell * g.nz)
        return;
    const int x0 = CellOf(moving->lo_.x, g.origin.x, g.cell, g.nx);
    const int x1 = CellOf(moving->hi_.x, g.origin.x, g.cell, g.nx);
    const int z0 = CellOf(moving->lo_.z, g.origin.y, g.cell, g.nz);
    const int z1 = CellOf(moving->hi_.z, g.origin.y, g.cell, g.nz);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            const size_t cell = static_cast<size_t>(z) * g.nx + x;
            for (uint32_t k = g.cellStart[cell]; k < g.cellStart[cell + 1]; ++k)
                meet(g.items[k]);
        }
}

void PhysicsScene::Simulate() {
    if (SortMovingFromStill() || gridStale_)
        BuildStillGrid();

    next_.clear();
    // Two still colliders overlap just as they did a frame ago: neither has changed since.
    for (const Pair& p : pairs_)
        if (p.a->still_ && p.b->still_)
            next_.push_back(p);
    // Each mover against the still ones in its cells, and against the movers after it along x.
    for (size_t i = 0; i < moving_.size(); ++i) {
        Collider* a = moving_[i];
        MeetStill(a);
        for (size_t j = i + 1; j < moving_.size() && moving_[j]->lo_.x <= a->hi_.x; ++j)
            Meet(a, moving_[j]);
    }
    std::sort(next_.begin(), next_.end(), PairBefore);

    exits_.clear();
    enters_.clear();
    auto event = [](const Pair& p) { return Event{p.a, p.b, p.a->entries_, p.b->entries_}; };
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
