/*
 * Gives look 1 to each piece that enters; bodies that are not pieces are ignored.
 */
#include "game/factory/RoasterControl.h"

#include "game/factory/Bodies.h"
#include "game/factory/ChocolateControl.h"

namespace game {

void roasterControl::OnTriggerEnter(engine::Collider* other) {
    if (ChocolateControl* piece = Bodies::Piece(other))
        piece->ChangeCondition(1);
}

} // namespace game
