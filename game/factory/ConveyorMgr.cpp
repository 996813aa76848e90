/*
 * Builds the conveyor from its pool template and hands out its splines by number. Init makes the
 * root first because InitConveyor passes it to the pool, and the list is then filled in child
 * order, so a child's place is its spline number.
 */
#include "game/factory/ConveyorMgr.h"

#include "game/core/ObjectPool.h"
#include "game/core/WorldRoot.h"

#include "engine/log/Log.h"
#include "engine/spline/Spline.h"

#include <nlohmann/json.hpp>

namespace game {

bool ConveyorMgr::Init() {
    EnsureRoot(ConveyorF, "ConveyorF");
    return InitConveyor();
}

bool ConveyorMgr::InitConveyor() {
    Conveyor = ObjectPool::Instance().Get("Factory", "conveyor", ConveyorF, false);
    if (!Conveyor) {
        engine::Log::Error("ConveyorMgr: template Factory/conveyor is missing");
        return false;
    }
    Conveyor->transform().SetPosition(InitPos);
    // Emptied first, so building again does not append to the old list.
    SplineSum.clear();
    for (auto& child : Conveyor->children())
        SplineSum.push_back(child->GetComponent<engine::Spline>());
    if (SplineSum.size() != SplineCount) {
        engine::Log::Error("ConveyorMgr: the conveyor has " + std::to_string(SplineSum.size()) +
                           " splines, the lines need " + std::to_string(SplineCount));
        return false;
    }
    for (size_t i = 0; i < SplineSum.size(); ++i) {
        if (!SplineSum[i]) {
            engine::Log::Error("ConveyorMgr: conveyor child " + std::to_string(i) +
                               " carries no spline");
            return false;
        }
    }
    return true;
}

engine::Spline* ConveyorMgr::Spline(int index) const {
    return index >= 0 && index < static_cast<int>(SplineSum.size())
               ? SplineSum[static_cast<size_t>(index)]
               : nullptr;
}

void ConveyorMgr::Dump(nlohmann::json& out) const {
    out["root"] = ConveyorF ? ConveyorF->Path() : "";
    out["splines"] = SplineSum.size();
    out["piecesRetired"] = piecesRetired;
}

} // namespace game
