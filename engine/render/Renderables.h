#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>

namespace engine {

// A simple shape drawn at its object's placement. Every mesh is unit sized and centred on the
// object's origin (a plane lies flat in x-z, a cylinder, cone or capsule stands along y); the
// object's scale sizes it.
class MeshRenderer : public Component {
public:
    enum class Mesh { Box, Cylinder, Sphere, Cone, Capsule, Plane };
    Mesh mesh = Mesh::Box;
    glm::vec4 color{1.0f};
    // Unlit shapes ignore the light (effects, markers).
    bool unlit = false;

    std::string TypeName() const override { return "MeshRenderer"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
    static const char* ToString(Mesh m);
    // The mesh a template names; throws for a name that is none.
    static Mesh MeshNamed(std::string_view name);
};

// Turns the texts and images of its node to face the eye whatever way the node is turned, for a
// count that must read from anywhere (over a crate on a turning back). Position and size stay
// the node's.
class Billboard : public Component {
public:
    std::string TypeName() const override { return "Billboard"; }
};

// A soft dark disc on the ground under its object, so that what stands or flies over the
// ground looks grounded. It follows the object's position, not its height: one lifted into the
// air casts a smaller, fainter blob.
class BlobShadow : public Component {
public:
    float radius = 0.5f;    // on the ground, for the object standing on it
    float strength = 0.35f; // how dark its middle is, 0 to 1

    std::string TypeName() const override { return "BlobShadow"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// Keeps its object and everything under it in sight: wherever something stands between the eye
// and one of their shapes (a wall, a machine, a counter, another character), that part shows
// through it as one flat tinted shape, so the player's character is never lost behind the world.
// The tint's alpha says how strongly it shows over what hides it. One inside another gives its
// own subtree its own tint; a clear one keeps that part with the rest (it hides none of them) but
// never shows it through (a marker carried over the head).
class SeenThrough : public Component {
public:
    glm::vec4 color{0.45f, 0.2f, 0.12f, 0.55f};

    std::string TypeName() const override { return "SeenThrough"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// The eye the world is drawn from: the object's placement with a perspective projection.
class Camera : public Component {
public:
    float fieldOfView = 40.0f; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 200.0f;
    glm::vec4 background{0.55f, 0.78f, 0.93f, 1.0f};
    // A screen narrower than this (width over height) sees as wide as this one would, and more
    // of the height instead: a tall phone shows what the game was laid out to show across. 0:
    // the field of view stays as it is on every screen.
    float keepWidthOf = 0.0f;

    // The vertical field of view, in degrees, on a screen of `aspect` (width over height).
    float VerticalFieldOfView(float aspect) const;

    // The first enabled camera in the scene, or none.
    static Camera* main();
    std::string TypeName() const override { return "Camera"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// Sunlight: shines along the object's forward direction, plus an even ambient share.
class Light : public Component {
public:
    glm::vec3 color{1.0f, 0.97f, 0.9f};
    float intensity = 1.0f;
    glm::vec3 ambient{0.45f, 0.45f, 0.5f};

    static Light* main();
    std::string TypeName() const override { return "Light"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace engine
