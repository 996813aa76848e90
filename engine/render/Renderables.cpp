#include "engine/render/Renderables.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace engine {

const char* MeshRenderer::ToString(Mesh m) {
    switch (m) {
    case Mesh::Box:
        return "Box";
    case Mesh::Cylinder:
        return "Cylinder";
    case Mesh::Sphere:
        return "Sphere";
    case Mesh::Cone:
        return "Cone";
    case Mesh::Capsule:
        return "Capsule";
    case Mesh::Plane:
        return "Plane";
    }
    return "?";
}

void MeshRenderer::Load(const nlohmann::json& v) {
    // The most numerous component of the world (thousands of copies at a start-up): the mesh's
    // name is compared where it stands, and the first match ends the search.
    if (auto it = v.find("mesh"); it != v.end()) {
        const std::string* name = it->get_ptr<const std::string*>();
        if (!name)
            (void)it->get<std::string>(); // not a text: throws the reader's usual complaint
        bool found = false;
        for (Mesh m :
             {Mesh::Box, Mesh::Cylinder, Mesh::Sphere, Mesh::Cone, Mesh::Capsule, Mesh::Plane})
            if (*name == ToString(m)) {
                mesh = m;
                found = true;
                break;
            }
        if (!found)
            throw std::runtime_error("no mesh named " + *name);
    }
    color = ReadColor(v, "color", color);
    if (auto it = v.find("unlit"); it != v.end())
        unlit = it->get<bool>();
}

void MeshRenderer::Dump(nlohmann::json& out) const {
    out["mesh"] = ToString(mesh);
}

void BlobShadow::Load(const nlohmann::json& v) {
    radius = v.value("radius", radius);
    strength = v.value("strength", strength);
}

void BlobShadow::Dump(nlohmann::json& out) const {
    out["radius"] = radius;
}

Camera* Camera::main() {
    for (Camera* c : Engine::Current().FindObjectsOfType<Camera>())
        if (c->enabled())
            return c;
    return nullptr;
}

void Camera::Load(const nlohmann::json& v) {
    fieldOfView = v.value("fieldOfView", fieldOfView);
    nearClip = v.value("near", nearClip);
    farClip = v.value("far", farClip);
    background = ReadColor(v, "background", background);
}

void Camera::Dump(nlohmann::json& out) const {
    out["fieldOfView"] = fieldOfView;
}

Light* Light::main() {
    for (Light* l : Engine::Current().FindObjectsOfType<Light>())
        if (l->enabled())
            return l;
    return nullptr;
}

void Light::Load(const nlohmann::json& v) {
    color = ReadVec3(v, "color", color);
    intensity = v.value("intensity", intensity);
    ambient = ReadVec3(v, "ambient", ambient);
}

void Light::Dump(nlohmann::json& out) const {
    out["intensity"] = intensity;
}

} // namespace engine
