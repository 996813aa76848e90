/*
 * Yields a collider's ChocolateControl only if its object is tagged "chocolate"; a null collider
 * or object gives null.
 */
#include "game/factory/Bodies.h"

#include "game/factory/ChocolateControl.h"

namespace game {

ChocolateControl* Bodies::Piece(const engine::Collider* other) {
    const engine::GameObject* go = other ? other->gameObject() : nullptr;
    return go && go->tag == "chocolate" ? go->GetComponent<ChocolateControl>() : nullptr;
}

} // namespace game
