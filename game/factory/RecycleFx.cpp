#include "game/factory/RecycleFx.h"

#include "game/core/ObjectPool.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/Transform.h"
#include "engine/fx/ParticleSystem.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {
const std::string kRecycleDemo = "RecycleDemo";
}

void RecycleFx::OnEnable() {
    // On the very first showing nothing is collected yet; Start plays the parts then.
    PlayAll();
}

void RecycleFx::Start() {
    particleSystems.clear();
    if (auto* own = GetComponent<engine::ParticleSystem>())
        particleSystems.push_back(own);
    for (auto& child : gameObject()->children())
        if (auto* ps = child->GetComponent<engine::ParticleSystem>())
            particleSystems.push_back(ps);
    PlayAll();
}

void RecycleFx::OnceDemo(float t) {
    time = t;
    Invoke(kRecycleDemo, t, [this] { RecycleDemo(); });
}

void RecycleFx::RecycleDemo() {
    CancelInvoke(kRecycleDemo);
    // Spawners enlarge some effects; the next one to take this copy expects its own size.
    transform().SetLocalScale({1.0f, 1.0f, 1.0f});
    // A copy already parked must not be parked twice, or two spawners would share it.
    if (!gameObject()->activeSelf())
        return;
    // The effect was spawned under a station or worker, which may go away while it is parked.
    ObjectPool::Instance().Recycle(gameObject(), true);
}

void RecycleFx::PlayAll() {
    // Each part is played on its own: a part's Play would also reach its children, which are
    // in the list themselves.
    for (auto* ps : particleSystems)
        ps->Play(false);
}

void RecycleFx::Load(const nlohmann::json& v) {
    time = engine::ReadNumber(v, "time", time, 0.0f, 3600.0f); // seconds
}

void RecycleFx::Dump(nlohmann::json& out) const {
    out["time"] = time;
    out["particleSystems"] = particleSystems.size();
}

} // namespace game
