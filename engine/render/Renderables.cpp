#include "engine/render/Renderables.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>
#include <utility>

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
    // The most numerous component of the world (thousands of copies at a start-up): its values
    // are walked once, each key told apart by its length before any byte is compared.
    using namespace std::string_view_literals;
    // These point into v, so nothing is copied; null means the key was absent and the field stays
    // as it is.
    const nlohmann::json* colorValue = nullptr;
    const nlohmann::json* unlitValue = nullptr;
    if (v.is_object()) {
        for (const auto& [key, value] : v.get_ref<const nlohmann::json::object_t&>()) {
            const std::string_view k = key;
            if (k == "mesh"sv) {
                // Null for anything but a string; the get below then throws, so the null is never
                // dereferenced.
                const std::string* name = value.get_ptr<const std::string*>();
                if (!name)
                    (void)value.get<std::string>(); // not a text: the reader's usual complaint
                mesh = MeshNamed(*name);
            } else if (k == "color"sv) {
                colorValue = &value;
            } else if (k == "unlit"sv) {
                unlitValue = &value;
            }
        }
    }
    // In the order they always were, so a template with more than one bad value hears of the
    // same one first.
    if (colorValue)
        color = ReadColorValue(*colorValue, "color", color);
    if (unlitValue)
        unlit = unlitValue->get<bool>();
}

MeshRenderer::Mesh MeshRenderer::MeshNamed(std::string_view name) {
    using namespace std::string_view_literals;
    // Matched exactly, case included, so "box" throws. The names must stay those of ToString for a
    // dumped mesh name to load again.
    static constexpr std::pair<std::string_view, Mesh> kNames[] = {
        {"Box"sv, Mesh::Box},   {"Cylinder"sv, Mesh::Cylinder}, {"Sphere"sv, Mesh::Sphere},
        {"Cone"sv, Mesh::Cone}, {"Capsule"sv, Mesh::Capsule},   {"Plane"sv, Mesh::Plane},
    };
    for (const auto& [known, m] : kNames)
        if (name == known)
            return m;
    throw std::runtime_error("no mesh named " + std::string(name));
}

void MeshRenderer::Dump(nlohmann::json& out) const {
    out["mesh"] = ToString(mesh);
}

void BlobShadow::Load(const nlohmann::json& v) {
    radius = ReadNumber(v, "radius", radius, 0.0f, 100.0f);
    strength = ReadNumber(v, "strength", strength, 0.0f, 1.0f); // of its darkest middle
}

void BlobShadow::Dump(nlohmann::json& out) const {
    out["radius"] = radius;
}

void SeenThrough::Load(const nlohmann::json& v) {
    color = ReadColor(v, "color", color);
}

void SeenThrough::Dump(nlohmann::json& out) const {
    out["color"] = {color.r, color.g, color.b, color.a};
}

Camera* Camera::main() {
    // The order is the one the engine lists them in; callers must expect null when no camera is
    // enabled.
    for (Camera* c : Engine::Current().FindObjectsOfType<Camera>())
        if (c->enabled())
            return c;
    return nullptr;
}

float Camera::VerticalFieldOfView(float aspect) const {
    if (!(keepWidthOf > 0.0f) || !(aspect > 0.0f) || aspect >= keepWidthOf)
        return fieldOfView;
    const float halfTan = std::tan(glm::radians(0.5f * fieldOfView)) * keepWidthOf / aspect;
    return glm::degrees(2.0f * std::atan(halfTan));
}

void Camera::Load(const nlohmann::json& v) {
    // A view narrower than a degree or as wide as a half turn shows nothing of the world.
    fieldOfView = ReadNumber(v, "fieldOfView", fieldOfView, 1.0f, 179.0f);
    // The width of a screen of this aspect (width over height) is kept on any narrower one; 0
    // keeps the height instead.
    keepWidthOf = ReadNumber(v, "keepWidthOf", keepWidthOf, 0.0f, 10.0f);
    nearClip = ReadNumber(v, "near", nearClip, 0.001f, 100.0f);
    farClip = ReadNumber(v, "far", farClip, 1.0f, 100000.0f);
    if (!(farClip > nearClip))
        throw JsonValueError("/far", "expected \"far\" beyond \"near\"");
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
    intensity = ReadNumber(v, "intensity", intensity, 0.0f, 10.0f);
    ambient = ReadVec3(v, "ambient", ambient);
}

void Light::Dump(nlohmann::json& out) const {
    // Color and ambient stay out of the dump, so it cannot rebuild a light.
    out["intensity"] = intensity;
}

} // namespace engine
