#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace engine {
class Spline;
}

namespace game {

// The conveyor: the belts that carry chocolate pieces from the intake past the roaster to the
// lines, as a list of splines. Spline 0 runs from the intake to the first corner, 1 down the
// main belt to line 1, 2k along line k's branch to its pickup and 2k + 1 on to line k + 1.
class ConveyorMgr : public Singleton<ConveyorMgr> {
public:
    static constexpr int SplineCount = 11;

    engine::GameObject* ConveyorF = nullptr;
    engine::GameObject* Conveyor = nullptr;
    std::vector<engine::Spline*> SplineSum;
    glm::vec3 InitPos{10.48f, 0.3544f, -17.17f};
    // Pieces taken off the belts by a closed line (never in play: pieces go only to open ones).
    int piecesRetired = 0;

    // Builds the conveyor under "ConveyorF"; false when its template or a spline is missing.
    bool Init();
    bool InitConveyor();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    // Spline `index`, or none.
    engine::Spline* Spline(int index) const;
};

} // namespace game
