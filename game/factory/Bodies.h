#pragma once

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

#include <string>

namespace game {

class ChocolateControl;

// Who came into a factory volume, told by layer and tag: the player's body (layer 3, "Player"),
// a farmer or seller (layer 7, "Player"), a porter (layer 7, "porter"), or a conveyor piece
// ("chocolate").
struct Bodies {
    static constexpr int PlayerLayer = 3;
    static constexpr int WorkerLayer = 7;

    static bool Is(const engine::Collider* other, int layer, const char* tag) {
        const engine::GameObject* go = other ? other->gameObject() : nullptr;
        return go && go->layer == layer && go->tag == tag;
    }
    static bool IsPlayer(const engine::Collider* other) { return Is(other, PlayerLayer, "Player"); }
    static bool IsWorker(const engine::Collider* other) { return Is(other, WorkerLayer, "Player"); }
    static bool IsPorter(const engine::Collider* other) { return Is(other, WorkerLayer, "porter"); }
    // The conveyor piece that came in, or none.
    static ChocolateControl* Piece(const engine::Collider* other);
};

} // namespace game
