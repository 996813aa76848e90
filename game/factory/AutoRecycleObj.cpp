#include "game/factory/AutoRecycleObj.h"

#include "game/core/ObjectPool.h"
#include "game/ui/BattleWindow.h"

#include "engine/assets/JsonValues.h"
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
    // The line, kind or counter it stands for: there are five lines and kinds, fewer counters.
    bh = engine::ReadWhole(v, "bh", bh, 0, 5);
    Time = engine::ReadNumber(v, "Time", Time, 0.0f, 3600.0f); // seconds before it goes back
}

void AutoRecycleObj::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["Time"] = Time;
}

} // namespace game
