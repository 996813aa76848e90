/*
 * Moves an object along a spline: Update and SetSpline both go through SetDistance, which has the
 * spline clamp or wrap the distance and give the position.
 */
#include "engine/spline/SplineFollower.h"
#include "engine/assets/JsonValues.h"

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/spline/Spline.h"

#include <nlohmann/json.hpp>

namespace engine {

void SplineFollower::Update() {
    // At speed 0 the object is not placed again, even if the spline itself moves.
    if (!spline_ || followSpeed == 0.0f)
        return;
    SetDistance(distance_ +
                static_cast<double>(followSpeed) * static_cast<double>(Time::deltaTime()));
}

void SplineFollower::SetSpline(Spline* spline, double distance) {
    spline_ = spline;
    SetDistance(distance);
}

void SplineFollower::SetDistance(double distance) {
    distance_ = distance;
    if (!spline_)
        return;
    const Spline::Point p = spline_->At(distance, loop);
    // The corrected distance is what the next step adds to: on a path 10 long, 9.9 + 0.3 becomes
    // 10, or about 0.2 when looping.
    distance_ = p.distance;
    transform().SetPosition(p.position);
}

bool SplineFollower::atEnd() const {
    // The length is asked afresh, so a path scaled longer after arrival makes this false again.
    return spline_ && !loop && distance_ >= spline_->length();
}

void SplineFollower::Load(const nlohmann::json& v) {
    followSpeed = ReadNumber(v, "followSpeed", followSpeed, 0.0f, 1000.0f); // units a second
    loop = v.value("loop", loop);
}

void SplineFollower::Dump(nlohmann::json& out) const {
    out["followSpeed"] = followSpeed;
    out["loop"] = loop;
    out["distance"] = distance_;
    out["spline"] = spline_ && spline_->gameObject() ? spline_->gameObject()->Path() : "";
}

} // namespace engine
