#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <string>

namespace engine {

class NavMeshScene;

// Walkable ground: the top face of this box is floor the walkers may use (the playing ground, a
// raised yard). The navigation mesh covers every active surface; its edges count as drops, so
// walkers stay on it. Switching a surface on or off rebuilds the mesh where it lies.
//
// Template values: `center` and `size`, like a BoxCollider (turning with the object's yaw).
class NavMeshSurface : public Component {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    std::string TypeName() const override { return "NavMeshSurface"; }
    void Load(const nlohmann::json& values) override;
    void Dump(nlohmann::json& out) const override;

private:
    friend class NavMeshScene;
    NavMeshScene* scene_ = nullptr;
};

} // namespace engine
