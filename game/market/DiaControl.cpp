/*
 * Shows an object for a limited time: it starts hidden, ToShow reveals it and restarts the timer,
 * and Update hides it once the timer reaches maxTime.
 */
#include "game/market/DiaControl.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

namespace game {

void DiaControl::Start() {
    gameObject()->SetActive(false);
}

void DiaControl::ToShow() {
    nowTime = 0.0f;
    CanShow = true;
    gameObject()->SetActive(true);
}

void DiaControl::Update() {
    if (!CanShow)
        return;
    // Reapplied on each frame while shown, so a turn made elsewhere does not last.
    transform().SetEulerAngles({0.0f, 90.0f, 50.0f});
    // onceTime scales the clock: at 2, a maxTime of 3 passes in 1.5 seconds.
    nowTime += onceTime * engine::Time::deltaTime();
    if (nowTime >= maxTime) {
        gameObject()->SetActive(false);
        CanShow = false;
    }
}

void DiaControl::Load(const nlohmann::json& v) {
    maxTime = engine::ReadNumber(v, "maxTime", maxTime, 0.0f, 3600.0f); // seconds
    onceTime = engine::ReadNumber(v, "onceTime", onceTime, 0.0f, 3600.0f);
}

void DiaControl::Dump(nlohmann::json& out) const {
    out["CanShow"] = CanShow;
    out["nowTime"] = nowTime;
}

} // namespace game
