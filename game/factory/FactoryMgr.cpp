#include "game/factory/FactoryMgr.h"

#include "game/core/WorldRoot.h"

#include <nlohmann/json.hpp>

namespace game {

bool FactoryMgr::Init() {
    EnsureRoot(root, "FactoryF");
    return true;
}

void FactoryMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
}

} // namespace game
