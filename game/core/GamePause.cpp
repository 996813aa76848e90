/*
 * Tracks holders by address and sets the time scale after each change; one Release undoes however
 * many Holds that holder made.
 */
#include "game/core/GamePause.h"

#include "engine/core/Engine.h"

namespace game {

void GamePause::Hold(const void* holder) {
    holders_.insert(holder);
    Apply();
}

void GamePause::Release(const void* holder) {
    holders_.erase(holder);
    Apply();
}

void GamePause::Apply() const {
    if (engine::Engine* engine = engine::Engine::CurrentOrNull())
        engine->SetTimeScale(Stopped() ? 0.0f : 1.0f);
}

} // namespace game
