#include "game/market/MarketMgr.h"

#include "game/core/WorldRoot.h"

#include <nlohmann/json.hpp>

namespace game {

bool MarketMgr::Init() {
    EnsureRoot(root, "MarketF");
    return true;
}

void MarketMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
}

} // namespace game
