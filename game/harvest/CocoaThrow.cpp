/*
 * Throws one piece as a short pooled animation: a pod copies the source's place, turn and size, a
 * tween moves it along the arc, and the source is switched off in the same call. If the pool gives
 * no pod, the source is still hidden and nothing flies.
 */
#include "game/harvest/CocoaThrow.h"

#include "game/core/EMath.h"
#include "game/core/ObjectPool.h"

#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"

#include <string>

namespace game {

namespace {
const std::string kGarden = "garden";
const std::string kCocoa = "cocoa";
} // namespace

void ThrowCocoaPiece(engine::GameObject* source, const glm::vec3& endPos) {
    ObjectPool& pool = ObjectPool::Instance();
    if (engine::GameObject* piece = pool.Get(kGarden, kCocoa, pool.PoolTrans(), false)) {
        piece->transform().SetLocalEulerAngles(source->transform().localEulerAngles());
        piece->transform().SetLocalScale(source->transform().localScale());
        const glm::vec3 start = source->transform().position();
        engine::Transform* tr = &piece->transform();
        engine::DOValue(0.0f, 1.0f, 0.5f,
                        [tr, start, endPos](float t) {
                            tr->SetPosition(EMath::Parabola(start, endPos, 1.0f, t));
                        })
            ->SetLink(piece)
            ->OnComplete([piece] {
                // The copied turn and size are undone before the pod goes back, so its next user
                // doesn't inherit them.
                piece->transform().SetLocalEulerAngles({0, 0, 0});
                piece->transform().SetLocalScale({1, 1, 1});
                ObjectPool::Instance().Recycle(piece, true);
            });
    }
    source->SetActive(false);
}

} // namespace game
