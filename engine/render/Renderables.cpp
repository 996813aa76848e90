#include "engine/render/Renderables.h"

#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace engine {

namespace {
template <int N> glm::vec<N, float> Vec(const nlohmann::json& v, const char* key, glm::vec<N, float> fallback) {
    auto it = v.find(key);
    if (it == v.end()) return fallback;
    if (!it->is_array() || it->size() < static_cast<size_t>(N == 4 ? 3 : N))
        throw std::runtime_error(std::string("\"") + key + "\" has too few numbers");
    glm::vec<N, float> out = fallback;
    for (int i = 0; i < N && i < static_cast<int>(it->size()); ++i) out[i] = it->at(static_cast<size_t>(i)).get<float>();
    return out;
}
} // namespace

const char* MeshRenderer::ToString(Mesh m) {
    switch (m) {
    case Mesh::Box: return "Box";
    case Mesh::Cylinder: return "Cylinder";
    case Mesh::Sphere: return "Sphere";
    case Mesh::Cone: return "Cone";
    case Mesh::Capsule: return "Capsule";
    case Mesh::Plane: return "Plane";
    }
    return "?";
}

void MeshRenderer::Load(const nlohmann::json& v) {
    if (auto it = v.find("mesh"); it != v.end()) {
        const std::string name = it->get<std::string>();
        bool found = false;
        for (Mesh m : {Mesh::Box, Mesh::Cylinder, Mesh::Sphere, Mesh::Cone, Mesh::Capsule, Mesh::Plane})
            if (name == ToString(m)) {
                mesh = m;
                found = true;
            }
        if (!found) throw std::runtime_error("no mesh named " + name);
    }
    color = Vec<4>(v, "color", color);
    unlit = v.value("unlit", unlit);
}

void MeshRenderer::Dump(nlohmann::json& out) const { out["mesh"] = ToString(mesh); }

Camera* Camera::main() {
    for (Camera* c : Engine::Current().FindObjectsOfType<Camera>())
        if (c->enabled()) return c;
    return nullptr;
}

void Camera::Load(const nlohmann::json& v) {
    fieldOfView = v.value("fieldOfView", fieldOfView);
    nearClip = v.value("near", nearClip);
    farClip = v.value("far", farClip);
    background = Vec<4>(v, "background", background);
}

void Camera::Dump(nlohmann::json& out) const { out["fieldOfView"] = fieldOfView; }

Light* Light::main() {
    for (Light* l : Engine::Current().FindObjectsOfType<Light>())
        if (l->enabled()) return l;
    return nullptr;
}

void Light::Load(const nlohmann::json& v) {
    color = Vec<3>(v, "color", color);
    intensity = v.value("intensity", intensity);
    ambient = Vec<3>(v, "ambient", ambient);
}

void Light::Dump(nlohmann::json& out) const { out["intensity"] = intensity; }

} // namespace engine
