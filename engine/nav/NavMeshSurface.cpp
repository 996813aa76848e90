/*
 * Moves a surface's center and size between JSON and its fields, under the same two keys both
 * ways.
 */
#include "engine/nav/NavMeshSurface.h"

#include "engine/assets/JsonValues.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace engine {

void NavMeshSurface::Load(const nlohmann::json& v) {
    center = ReadVec3(v, "center", center);
    size = ReadVec3(v, "size", size);
    // Negating the >= tests also refuses NaN, which a plain size.x < 0 would let through; zero
    // passes.
    if (!(size.x >= 0 && size.y >= 0 && size.z >= 0))
        throw std::runtime_error("\"size\" must not be negative");
}

void NavMeshSurface::Dump(nlohmann::json& out) const {
    out["center"] = Vec3Json(center);
    out["size"] = Vec3Json(size);
}

} // namespace engine
