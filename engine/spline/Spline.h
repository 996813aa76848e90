#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {

// A path through the world given by control points in its object's own space. Straight pieces
// join the points as they are; a curve runs smoothly through every point (Catmull-Rom). The
// path is measured by its length along the way, so a distance in world units names one point
// on it: distance 0 is exactly the first point and `length()` exactly the last.
//
// The measurement is made in world space, the first time it is needed and again whenever the
// object has moved, turned or been scaled since; a still path costs one matrix per query.
class Spline : public Component {
public:
    enum class Kind { Linear, CatmullRom };
    // Each curved piece between two points is measured as this many straight steps.
    static constexpr int kStepsPerCurve = 16;

    // Replaces the path; fewer than one point makes an empty path at the object's origin.
    void SetPoints(std::vector<glm::vec3> localPoints, Kind kind = Kind::Linear);
    const std::vector<glm::vec3>& points() const { return points_; }
    Kind kind() const { return kind_; }

    // World units from the first point to the last.
    double length() const;
    // The world point `distance` along the path, clamped to its ends.
    glm::vec3 Evaluate(double distance) const;
    // The direction of travel there (unit length; +z on an empty or zero-length path).
    glm::vec3 Tangent(double distance) const;

    // A distance brought onto the path (clamped to its ends, or wrapped round when `wrap`)
    // with the world point there, measured once: what a follower needs every frame.
    struct Point {
        double distance = 0.0;
        glm::vec3 position{0.0f};
    };
    Point At(double distance, bool wrap) const;

    std::string TypeName() const override { return "Spline"; }
    // {"kind": "Linear" | "CatmullRom", "points": [[x, y, z], ...]}
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    static const char* ToString(Kind k);

private:
    // Brings the world samples up to date with the object's placement.
    void Measure() const;
    // Room for the samples its points make, so that the first piece to ride it (in play) builds
    // nothing.
    void MakeRoomToMeasure();
    // The sample segment that holds `distance` (index of its first sample), and the distance
    // clamped to the path; the samples must be measured.
    size_t Locate(double& distance) const;
    glm::vec3 PointAt(double distance) const;

    std::vector<glm::vec3> points_;
    Kind kind_ = Kind::Linear;

    mutable std::vector<glm::vec3> samples_; // world space
    mutable std::vector<double> along_;      // distance of each sample from the start
    mutable glm::mat4 measuredWith_{0.0f};
    mutable bool measured_ = false;
};

} // namespace engine
