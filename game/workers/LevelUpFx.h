#pragma once

namespace engine {
class GameObject;
}

namespace game {

// The burst a worker shows when its level rises: taken from the pool at the worker's feet, it
// goes back by itself after 2 s.
void ShowLevelUpFx(engine::GameObject* worker);

} // namespace game
