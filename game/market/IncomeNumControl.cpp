/*
 * Fills a pooled label with an amount, plays its animation and returns it to the pool after
 * ShowSeconds.
 */
#include "game/market/IncomeNumControl.h"

#include "game/core/ObjectPool.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <string>

namespace game {

namespace {
const std::string kRecycle = "RecycleDemo";
const std::string kAppear = "appear";
} // namespace

void IncomeNumControl::OnStart(int nowMoney) {
    animator = GetComponent<engine::Animator>();
    text = GetComponent<engine::Text>();
    if (text)
        text->text = std::to_string(nowMoney);
    if (animator)
        animator->Play(kAppear, 0);
    // The object is reused, so a timer left from its last showing must go; otherwise it could
    // recycle this showing early.
    CancelInvoke(kRecycle);
    Invoke(kRecycle, ShowSeconds, [this] { RecycleDemo(); });
}

void IncomeNumControl::RecycleDemo() {
    ObjectPool::Instance().Recycle(gameObject(), false);
}

void IncomeNumControl::Dump(nlohmann::json& out) const {
    out["text"] = text ? text->text : "";
}

} // namespace game
