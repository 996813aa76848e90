#include "game/workers/LevelUpFx.h"

#include "game/core/ObjectPool.h"
#include "game/factory/RecycleFx.h"

#include "engine/core/GameObject.h"

namespace game {

void ShowLevelUpFx(engine::GameObject* worker) {
    engine::GameObject* fx = ObjectPool::Instance().Get("Fx", "levelUp", worker, false);
    if (!fx)
        return;
    fx->transform().localPosition = {0.0f, 0.0f, 0.0f};
    if (auto* recycle = fx->GetComponent<RecycleFx>())
        recycle->OnceDemo(2.0f);
}

} // namespace game
