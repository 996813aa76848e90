#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Shapes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

namespace engine {

class PhysicsScene;

// A volume on a scene object. The object's layer and tag say who it is (the player's body, a
// chopping trigger, a customer); a trigger reports every collider that comes into it and goes
// out of it, to the components of both objects, through OnTriggerEnter and OnTriggerExit.
//
// Only active, enabled colliders take part. One that is switched off, deactivated or destroyed
// while it overlaps something simply drops out: neither side hears an exit. Switched on again
// while still overlapping, it enters again. An object and the objects below it are one body:
// their colliders never meet each other (the player's chopping trigger does not report the
// player's own capsule).
class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f}; // offset from the object's origin, in its own axes

    ~Collider() override;

    void OnEnable() final;
    void OnDisable() final;
    void OnDestroy() final;

    // Where the volume is now.
    virtual WorldShape worldShape() const = 0;

    const std::string& tag() const;
    int layer() const;
    bool CompareTag(const std::string& tag) const { return this->tag() == tag; }
    // A solid body: a character controller's capsule is never a trigger, whatever the field says.
    bool actsAsTrigger() const { return isTrigger && !controller_; }

    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

protected:
    explicit Collider(bool controller = false) : controller_(controller) {}

private:
    friend class PhysicsScene;

    PhysicsScene* scene_ = nullptr;
    uint32_t entries_ = 0; // counts its entries into the scene, so a stale event is recognised
    bool controller_;
};

// A box of `size`, centred on `center`.
class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};

    WorldShape worldShape() const override;
    std::string TypeName() const override { return "BoxCollider"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    WorldShape worldShape() const override;
    std::string TypeName() const override { return "SphereCollider"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

// A capsule standing along y: `height` from the bottom of its lower cap to the top of its upper.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;

    WorldShape worldShape() const override;
    std::string TypeName() const override { return "CapsuleCollider"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace engine
