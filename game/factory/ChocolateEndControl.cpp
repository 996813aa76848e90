/*
 * Shows one look of a chocolate model by switching all its children off and then the chosen one
 * on.
 */
#include "game/factory/ChocolateEndControl.h"

#include "game/core/Util.h"

#include <nlohmann/json.hpp>

namespace game {

void ChocolateEndControl::OnStart(int code) {
    bh = code;
    FindLooks();
    for (engine::GameObject* look : condition)
        look->SetActive(false);
    // A code outside the child list leaves all the looks off instead of reading past the end.
    if (bh >= 0 && bh < static_cast<int>(condition.size()))
        condition[static_cast<size_t>(bh)]->SetActive(true);
}

void ChocolateEndControl::FindLooks() {
    Util::ListChildrenOnce(gameObject(), condition);
}

void ChocolateEndControl::Load(const nlohmann::json& v) {
    bh = v.value("bh", bh);
}

void ChocolateEndControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
}

} // namespace game
