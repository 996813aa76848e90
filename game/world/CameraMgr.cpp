#include "game/world/CameraMgr.h"

#include "game/core/WorldRoot.h"

#include <nlohmann/json.hpp>

namespace game {

bool CameraMgr::Init() {
    EnsureRoot(root, "CameraF");
    return true;
}

void CameraMgr::Dump(nlohmann::json& out) const {
    out["root"] = root ? root->Path() : "";
}

} // namespace game
