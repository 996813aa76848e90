/*
 * Turns control points into a world-space polyline and answers questions put as a distance along
 * it. Measure fills two parallel lists, the samples and the length up to each, and reuses them
 * until the points or the object's matrix change. The public queries call it first, and Locate and
 * PointAt rely on that. Even const queries may refill the lists, so two threads must not query one
 * spline at once.
 */
#include "engine/spline/Spline.h"

#include "engine/core/Transform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

// The uniform Catmull-Rom curve between p1 and p2 at t (0..1), with p0 and p3 its neighbours.
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                     const glm::vec3& p3, float t) {
    // At t = 0 this gives p1 and at t = 1 it gives p2, so neighbouring pieces join.
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

} // namespace

const char* Spline::ToString(Kind k) {
    return k == Kind::CatmullRom ? "CatmullRom" : "Linear";
}

void Spline::SetPoints(std::vector<glm::vec3> localPoints, Kind kind) {
    points_ = std::move(localPoints);
    kind_ = kind;
    // Measure compares only the matrix, so without this the samples of the old points would stay
    // in use.
    measured_ = false;
    MakeRoomToMeasure();
}

void Spline::MakeRoomToMeasure() {
    const size_t n = points_.size();
    // Mirrors what Measure pushes: one start, then kStepsPerCurve for each piece, so four curved
    // points need 1 + 3 * kStepsPerCurve. Reserving here spares the first query the allocation.
    const size_t samples = n == 0 ? 1
                           : kind_ == Kind::Linear || n < 3
                               ? n
                               : 1 + (n - 1) * static_cast<size_t>(kStepsPerCurve);
    samples_.reserve(samples);
    along_.reserve(samples);
}

void Spline::Measure() const {
    const glm::mat4 world = transform().localToWorldMatrix();
    if (measured_ && world == measuredWith_)
        return;
    measuredWith_ = world;
    measured_ = true;
    samples_.clear();
    along_.clear();
    auto toWorld = [&world](const glm::vec3& p) { return glm::vec3(world * glm::vec4(p, 1.0f)); };
    if (points_.empty()) {
        // One sample at the object's origin, so that front() and back() hold even without points.
        samples_.push_back(toWorld(glm::vec3(0.0f)));
    } else if (kind_ == Kind::Linear || points_.size() < 3) {
        for (const glm::vec3& p : points_)
            samples_.push_back(toWorld(p));
    } else {
        const size_t n = points_.size();
        samples_.push_back(toWorld(points_.front()));
        for (size_t i = 0; i + 1 < n; ++i) {
            // The ends are their own outer neighbours, so the curve starts and ends on them.
            const glm::vec3& p0 = points_[i == 0 ? 0 : i - 1];
            const glm::vec3& p3 = points_[std::min(i + 2, n - 1)];
            // Step 0 would repeat the point just pushed and add a zero-length piece.
            for (int s = 1; s < kStepsPerCurve; ++s)
                samples_.push_back(toWorld(
                    CatmullRom(p0, points_[i], points_[i + 1], p3,
                               static_cast<float>(s) / static_cast<float>(kStepsPerCurve))));
            samples_.push_back(toWorld(points_[i + 1])); // each control point exactly
        }
    }
    along_.reserve(samples_.size());
    // Each entry is the summed chord length up to its sample: samples at 0, 3, 3 and 7 on an axis
    // give 0, 3, 3, 7.
    double total = 0.0;
    along_.push_back(0.0);
    for (size_t i = 1; i < samples_.size(); ++i) {
        total += static_cast<double>(glm::length(samples_[i] - samples_[i - 1]));
        along_.push_back(total);
    }
}

double Spline::length() const {
    Measure();
    return along_.back();
}

// Needs fresh lists from Measure. Clamps the caller's distance in place and returns the index of
// the sample that starts its segment.
size_t Spline::Locate(double& distance) const {
    distance = std::clamp(distance, 0.0, along_.back());
    if (samples_.size() < 2)
        return 0;
    // The first sample beyond the distance ends the segment that holds it.
    auto it = std::upper_bound(along_.begin(), along_.end(), distance);
    // With lengths 0, 3, 3, 7, distance 3 gives end 3 and so segment 2, past the empty one;
    // distance 7 has nothing beyond it, and the clamp brings 4 back to 3.
    size_t end = static_cast<size_t>(it - along_.begin());
    end = std::clamp<size_t>(end, 1, samples_.size() - 1);
    return end - 1;
}

glm::vec3 Spline::Evaluate(double distance) const {
    Measure();
    return PointAt(distance);
}

Spline::Point Spline::At(double distance, bool wrap) const {
    Measure();
    const double total = along_.back();
    if (wrap && total > 0.0) {
        // On a length of 10, 12 becomes 2, and -3 stays -3 until the total is added to make 7. A
        // total of 0 takes the clamp instead, as fmod by 0 gives NaN.
        distance = std::fmod(distance, total);
        if (distance < 0.0)
            distance += total;
    } else {
        distance = std::clamp(distance, 0.0, total);
    }
    return {distance, PointAt(distance)};
}

glm::vec3 Spline::PointAt(double distance) const {
    const size_t i = Locate(distance);
    if (samples_.size() < 2)
        return samples_.front();
    if (distance >= along_.back())
        return samples_.back(); // the end itself, not a sum that lands a hair short of it
    const double span = along_[i + 1] - along_[i];
    // With lengths 0, 3, 3, 7, distance 4 lies (4 - 3) / 4 = 0.25 into the last piece.
    const double f = span > 0.0 ? (distance - along_[i]) / span : 0.0;
    return glm::mix(samples_[i], samples_[i + 1], static_cast<float>(f));
}

// The direction is that of one straight piece, so along a curve it turns in steps at the samples.
glm::vec3 Spline::Tangent(double distance) const {
    Measure();
    size_t i = Locate(distance);
    if (samples_.size() < 2)
        return {0.0f, 0.0f, 1.0f};
    // Zero-length pieces (a point given twice) have no direction; take the next one that has.
    for (; i + 1 < samples_.size(); ++i) {
        const glm::vec3 d = samples_[i + 1] - samples_[i];
        if (glm::length(d) > 0.0f)
            return glm::normalize(d);
    }
    return {0.0f, 0.0f, 1.0f};
}

void Spline::Load(const nlohmann::json& v) {
    // A missing key keeps the present kind or points.
    if (auto k = v.find("kind"); k != v.end()) {
        const std::string name = k->get<std::string>();
        if (name == "Linear")
            kind_ = Kind::Linear;
        else if (name == "CatmullRom")
            kind_ = Kind::CatmullRom;
        else
            throw std::runtime_error("unknown spline kind \"" + name + "\"");
    }
    if (auto p = v.find("points"); p != v.end()) {
        if (!p->is_array())
            throw std::runtime_error("\"points\" must be a list of [x, y, z]");
        points_.clear();
        for (auto& point : *p) {
            if (!point.is_array() || point.size() != 3)
                throw std::runtime_error("a spline point must be [x, y, z]");
            points_.emplace_back(point[0].get<float>(), point[1].get<float>(),
                                 point[2].get<float>());
        }
    }
    measured_ = false;
    MakeRoomToMeasure();
}

void Spline::Dump(nlohmann::json& out) const {
    out["kind"] = ToString(kind_);
    // Only the count goes out, not the points; the length after it may measure anew.
    out["points"] = points_.size();
    out["length"] = length();
}

} // namespace engine
