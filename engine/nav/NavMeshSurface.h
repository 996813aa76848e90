#pragma once

#include "engine/nav/NavMeshMember.h"

#include <glm/glm.hpp>

#include <string>

namespace engine {

// Walkable ground: the top face of this box is floor the walkers may use (the playing ground, a
// raised yard). The navigation mesh covers every active surface; its edges count as drops, so
// walkers stay on it. Switching a surface on or off rebuilds the mesh where it lies.
//
// Template values: `center` and `size`, like a BoxCollider (turning with the object's yaw).
class NavMeshSurface : public NavMeshMember<NavMeshSurface> {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    std::string TypeName() const override { return "NavMeshSurface"; }
    void Load(const nlohmann::json& values) override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace engine
