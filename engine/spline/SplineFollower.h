#pragma once

#include "engine/core/Component.h"

#include <string>

namespace engine {

class Spline;

// Moves its object along a spline at a steady speed in world units per second. The distance
// travelled is kept in double precision and the position is worked out from it afresh every
// frame, so a long ride neither drifts off the path nor loses time, and the ends are met
// exactly: a follower that reaches the end stops there (or starts again from the beginning when
// it loops) until it is given another spline.
class SplineFollower : public Component {
public:
    float followSpeed = 1.0f;
    bool loop = false;

    void Update() override;

    // Puts the object on `spline` (none: off every spline, it stays where it is) at `distance`
    // from the start, at once.
    void SetSpline(Spline* spline, double distance = 0.0);
    Spline* spline() const { return spline_; }
    void SetDistance(double distance);
    double distance() const { return distance_; }
    // Reached the end of a spline it does not loop on.
    bool atEnd() const;

    std::string TypeName() const override { return "SplineFollower"; }
    // {"followSpeed": 1, "loop": false}
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

private:
    Spline* spline_ = nullptr;
    double distance_ = 0.0;
};

} // namespace engine
