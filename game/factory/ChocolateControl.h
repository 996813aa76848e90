#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {
class Spline;
class SplineFollower;
} // namespace engine

namespace game {

// A chocolate piece on the conveyor: a model that follows an invisible marker riding the belt
// splines, with the line it is meant for and its look (0 raw, 1 roasted, 2k + 1 finished
// chocolate of kind k).
class ChocolateControl : public engine::Component {
public:
    std::vector<engine::GameObject*> condition;
    int nowbh = 0;
    int ShuntNum = 0;
    engine::GameObject* EndTrans = nullptr;
    engine::SplineFollower* splineFollower = nullptr;

    void Update() override;

    // Puts a new piece on `spline` from the pool: its marker starts at the spline's start
    // (placed at `markerAt` first) riding at `speed` world units a second, the piece at
    // `pieceAt`, raw. None, with nothing left in the world, when a template is broken.
    static ChocolateControl* Launch(engine::Spline* spline, const glm::vec3& markerAt,
                                    const glm::vec3& pieceAt, float speed);

    // Binds a fresh piece to its marker and shows it raw.
    void OnStart(engine::GameObject* marker);
    // Lists the looks, one per child, once: a piece's children never change, so a piece from
    // the pool shows its first look without building anything.
    void FindLooks();
    void ChangeCondition(int bh);
    // Onto the start of another belt, at the same speed.
    void ChangeSpline(engine::Spline* spline);
    // Across the belt (true: (0, 90, 0), along the main belt) or along it.
    void ChangRotate(bool isdefault);
    // Takes the piece and its marker off the belts, back to the pool.
    void RecObj();

    void Dump(nlohmann::json& out) const override;
};

} // namespace game
