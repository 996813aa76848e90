/*
 * Looks up the seller's animator once on start and reports in Dump whether one was found.
 */
#include "game/workers/SellerControl.h"

#include "engine/anim/Animator.h"

#include <nlohmann/json.hpp>

namespace game {

void SellerControl::Start() {
    animator = GetComponent<engine::Animator>();
}

void SellerControl::Dump(nlohmann::json& out) const {
    out["animator"] = animator != nullptr;
}

} // namespace game
