#include "game/factory/ChocolateEndControl.h"

#include "engine/assets/JsonValues.h"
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
    // The line, kind or counter it stands for: there are five lines and kinds, fewer counters.
    bh = engine::ReadWhole(v, "bh", bh, 0, 5);
}

void ChocolateEndControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
}

} // namespace game
