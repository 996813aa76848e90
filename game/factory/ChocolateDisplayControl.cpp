/*
 * Leaves on only the look that belongs to the rack slot's line, out of the looks listed from its
 * children.
 */
#include "game/factory/ChocolateDisplayControl.h"

#include "game/core/Util.h"
#include "game/factory/LineNumber.h"

#include <nlohmann/json.hpp>

namespace game {

void ChocolateDisplayControl::Start() {
    // slot -> "production" -> pickup -> "productionDisplay" -> "UnlockMachine" -> line
    nowbh = 2 * LineNumber::FromAncestor(gameObject(), 5) + 1;
    Util::ListChildrenOnce(gameObject(), condition);
    for (engine::GameObject* look : condition)
        look->SetActive(false);
    if (nowbh >= 0 && nowbh < static_cast<int>(condition.size()))
        condition[static_cast<size_t>(nowbh)]->SetActive(true);
}

void ChocolateDisplayControl::Dump(nlohmann::json& out) const {
    out["nowbh"] = nowbh;
}

} // namespace game
