#include "game/factory/AutoRecycleObj.h"

#include "game/core/ObjectPool.h"
#include "game/ui/BattleWindow.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {
const std::string kRecThis = "RecThis";
}

void AutoRecycleObj::OnStart() {
    // One return per showing: a stale one would cut the next showing short.
    CancelInvoke(kRecThis);
    Invoke(kRecThis, Time, [this] { RecThis(); });
}

void AutoRecycleObj::RecThis() {
    CancelInvoke(kRecThis);
    if (gameObject()->activeSelf())
        ObjectPool::Instance().Recycle(gameObject(), false);
    auto* hud = BattleWindow::Instance();
    if (!hud)
        return;
    if (bh < 0 || bh >= static_cast<int>(hud->tip.size())) {
        engine::Log::Error("tip kind " + std::to_string(bh) + " has no slot on the HUD");
        return;
    }
    // Only this tip's own slot is freed; another copy shown meanwhile keeps its place.
    auto& slot = hud->tip[static_cast<size_t>(bh)];
    if (slot == gameObject())
        slot = nullptr;
}

void AutoRecycleObj::Load(const nlohmann::json& v) {
    bh = v.value("bh", bh);
    Time = v.value("Time", Time);
}

void AutoRecycleObj::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["Time"] = Time;
}

} // namespace game
