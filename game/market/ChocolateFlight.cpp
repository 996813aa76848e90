/*
 * Throws pooled chocolate models along an arc to their slots and tracks them until they land.
 * Launch places a piece, starts one tween for the path and one for the rotation, and records both
 * in flights_. When the arc completes, Landed takes the entry off, returns the piece to the pool,
 * and then the holder's callback runs. Drop ends flights without callbacks, while LandAll
 * completes running arcs so theirs do run. The completions keep a pointer to this object, so
 * flights must be dropped or landed before it goes away.
 */
#include "game/market/ChocolateFlight.h"

#include "game/core/EMath.h"
#include "game/core/ObjectPool.h"
#include "game/factory/ChocolateEndControl.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <string>
#include <utility>

namespace game {

namespace {
const std::string kFolder = "Factory";
const std::string kTemplate = "ChocolateEnd";
} // namespace

void ChocolateFlights::Launch(engine::GameObject* parent, int code, const glm::vec3& start,
                              const glm::quat& startRotation, engine::GameObject* target,
                              std::function<void()> onLand) {
    ObjectPool& pool = ObjectPool::Instance();
    engine::GameObject* piece =
        parent ? pool.Get(kFolder, kTemplate, parent, false) : pool.Get(kFolder, kTemplate, false);
    // The callback runs even when nothing can fly, so a holder that has already counted the piece
    // still gets its landing.
    if (!piece || !target) {
        if (piece)
            pool.Recycle(piece, true);
        if (onLand)
            onLand();
        return;
    }
    engine::Transform& tr = piece->transform();
    tr.SetPosition(start);
    tr.SetRotation(startRotation);
    if (auto* look = piece->GetComponent<ChocolateEndControl>())
        look->OnStart(code);

    // The slot is aimed at where it is now: in the parent's space for a holder that walks.
    const bool local = parent != nullptr;
    // Read after SetPosition, so this is the world start expressed in the parent's space.
    const glm::vec3 from = local ? tr.localPosition() : start;
    const glm::vec3 to =
        local ? parent->transform().InverseTransformPoint(target->transform().position())
              : target->transform().position();
    engine::Transform* t = &tr;
    Flight f;
    f.piece = piece;
    f.turn = engine::DORotate(tr, engine::Transform::QuatToEuler(target->transform().rotation()),
                              TurnSeconds);
    f.arc = engine::DOValue(0.0f, 1.0f, FlightSeconds,
                            [t, from, to, local](float s) {
                                const glm::vec3 p = EMath::Parabola(from, to, 1.0f, s);
                                if (local)
                                    t->SetLocalPosition(p);
                                else
                                    t->SetPosition(p);
                            })
                ->SetLink(piece)
                ->OnComplete([this, piece, land = std::move(onLand)] {
                    // The piece is off the list and back in the pool before the callback, which
                    // may therefore launch another.
                    Landed(piece);
                    if (land)
                        land();
                });
    flights_.push_back(std::move(f));
}

void ChocolateFlights::Landed(engine::GameObject* piece) {
    auto it = std::find_if(flights_.begin(), flights_.end(),
                           [piece](const Flight& f) { return f.piece == piece; });
    if (it != flights_.end()) {
        // LandAll can finish an arc before its turn ends; a turn left running would rotate the
        // piece after the pool has it back.
        if (it->turn)
            it->turn->Kill();
        flights_.erase(it);
    }
    ObjectPool::Instance().Recycle(piece, true);
}

void ChocolateFlights::Drop() {
    // Killing runs no completion, so the list cannot change under the loop.
    for (Flight& f : flights_) {
        if (f.arc)
            f.arc->Kill();
        if (f.turn)
            f.turn->Kill();
        // During teardown the piece or the pool may already be gone.
        if (f.piece && !f.piece->destroyed() && ObjectPool::Exists())
            ObjectPool::Instance().Recycle(f.piece, true);
    }
    flights_.clear();
}

void ChocolateFlights::LandAll() {
    // Each landing takes its flight off the list.
    while (!flights_.empty()) {
        // A copy of the pointer, because completing the arc erases the list entry that holds it.
        engine::TweenPtr arc = flights_.front().arc;
        if (arc && arc->IsActive()) {
            arc->Complete();
        } else {
            // An inactive arc will not remove its entry, so it is removed directly; otherwise the
            // loop would never end.
            engine::GameObject* piece = flights_.front().piece;
            Landed(piece);
        }
    }
}

} // namespace game
