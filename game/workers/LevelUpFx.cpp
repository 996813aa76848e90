/*
 * Takes the two worker effects from the object pool and sets them at the worker's own origin. They
 * differ in who gives them back: the level-up burst is put on a timer here, while the sleep effect
 * is returned to the caller, who must recycle it.
 */
#include "game/workers/LevelUpFx.h"

#include "game/core/ObjectPool.h"
#include "game/factory/RecycleFx.h"

#include "engine/core/GameObject.h"

namespace game {

namespace {
const std::string kFx = "Fx";
const std::string kLevelUp = "levelUp";
const std::string kSleepFx = "SleepFX";
} // namespace

void ShowLevelUpFx(engine::GameObject* worker) {
    engine::GameObject* fx = ObjectPool::Instance().Get(kFx, kLevelUp, worker, false);
    // A missing effect is skipped, so the level-up still goes through without its burst.
    if (!fx)
        return;
    fx->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    if (auto* recycle = fx->GetComponent<RecycleFx>())
        recycle->OnceDemo(2.0f);
}

engine::GameObject* TakeSleepFx(engine::GameObject* worker) {
    // It plays on being shown (RecycleFx) and loops until handed back.
    engine::GameObject* fx = ObjectPool::Instance().Get(kFx, kSleepFx, worker, false);
    // Null is passed on to the caller, so a sleeper may hold no effect and must check before
    // recycling it.
    if (fx)
        fx->transform().SetLocalPosition({0.0f, 0.0f, 0.0f});
    return fx;
}

} // namespace game
