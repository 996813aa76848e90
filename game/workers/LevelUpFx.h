#pragma once

namespace engine {
class GameObject;
}

namespace game {

// The burst a worker shows when its level rises: taken from the pool at the worker's feet, it
// goes back by itself after 2 s.
void ShowLevelUpFx(engine::GameObject* worker);

// The sleep effect over a worker's head while it sleeps, taken from the pool at its feet; the
// worker keeps it and hands it back when it wakes. None when the effect is missing.
engine::GameObject* TakeSleepFx(engine::GameObject* worker);

} // namespace game
