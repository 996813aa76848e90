#include "game/factory/ConveyorMgr.h"

#include "game/core/WorldRoot.h"

#include <nlohmann/json.hpp>

namespace game {

bool ConveyorMgr::Init() {
    EnsureRoot(root, "ConveyorF");
    return true;
}

void ConveyorMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
}

} // namespace game
