#pragma once

#include <glm/glm.hpp>

namespace engine {
class GameObject;
}

namespace game {

// Tips one piece of a carried crate: a pod from the pool starts where `piece` shows, with its
// turn and size, flies along the arc to `endPos` in 0.5 s and goes back to the pool; `piece`
// itself is hidden at once. The player's crate and the farmers' crates empty this way.
void ThrowCocoaPiece(engine::GameObject* piece, const glm::vec3& endPos);

} // namespace game
