#include "game/harvest/GardenMgr.h"

#include "game/core/WorldRoot.h"

#include <nlohmann/json.hpp>

namespace game {

bool GardenMgr::Init() {
    EnsureRoot(root, "GardenF");
    return true;
}

void GardenMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
}

} // namespace game
