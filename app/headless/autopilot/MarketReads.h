#pragma once

#include <glm/glm.hpp>

namespace engine {
class GameObject;
}

namespace game {
class DisplayGoodsControl;
class PlayerControl;
} // namespace game

namespace app {

// What the autopilot's steps read of the market, in one place: nothing here changes the game.
namespace market_reads {

// Kind k's chocolate is sold: its first shelf is bought (kind 1 from the moment its line runs,
// since its first shelf is free).
bool KindSold(int kind);
// Customers ask for kind k: kind 1 always; the others once the guide has ended, when each
// customer asks for the kind the shelves hold most of.
bool KindAskedFor(int kind);
// Chocolate of kind k in the player's stack.
int StackOf(const game::PlayerControl* player, int kind);
// Free places on the bought shelves of kind k.
int ShelfRoom(int kind);
// The bought shelf of kind k with room nearest to `from`, or none.
game::DisplayGoodsControl* ShelfWithRoom(int kind, const glm::vec3& from);
// The bought shelf nearest to `from` with room for a kind the player's stack holds, or none.
game::DisplayGoodsControl* ShelfForStack(const game::PlayerControl* player, const glm::vec3& from);
// The kind of the chocolate on top of the player's stack, 0 when it holds none.
int CarriedKind(const game::PlayerControl* player);
// The world centre of the trigger volume on `pad` (its position when it has none).
glm::vec3 PadCentre(const engine::GameObject* pad);

} // namespace market_reads
} // namespace app
