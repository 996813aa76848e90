/*
 * Converts an obstacle's shape values from and to JSON and leaves the mesh alone: at its next mesh
 * update the scene compares the fields with those it last built from, and rebuilds the tiles
 * concerned if the shape differs.
 */
#include "engine/nav/NavMeshObstacle.h"

#include "engine/assets/JsonValues.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace engine {

void NavMeshObstacle::Load(const nlohmann::json& v) {
    const std::string kind = v.value("shape", shape == Shape::Box ? "Box" : "Capsule");
    if (kind != "Box" && kind != "Capsule")
        throw std::runtime_error("\"shape\" must be \"Box\" or \"Capsule\"");
    shape = kind == "Box" ? Shape::Box : Shape::Capsule;
    center = ReadVec3(v, "center", center);
    size = ReadVec3(v, "size", size);
    radius = ReadNumber(v, "radius", radius, 0.0f, 1000.0f);
    height = ReadNumber(v, "height", height, 0.0f, 1000.0f);
    carve = v.value("carve", carve);
    // Negated so that a NaN, for which each comparison is false, is refused as well.
    if (!(size.x >= 0 && size.y >= 0 && size.z >= 0))
        throw std::runtime_error("\"size\" must not be negative");
}

void NavMeshObstacle::Dump(nlohmann::json& out) const {
    out["shape"] = shape == Shape::Box ? "Box" : "Capsule";
    out["center"] = Vec3Json(center);
    out["carve"] = carve;
    if (shape == Shape::Box) {
        out["size"] = Vec3Json(size);
    } else {
        out["radius"] = radius;
        out["height"] = height;
    }
}

} // namespace engine
