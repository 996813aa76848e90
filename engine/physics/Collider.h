#pragma once

#include "engine/core/Component.h"
#include "engine/physics/Shapes.h"

#include <glm/glm.hpp>

#include <array>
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

    // Where the volume is now, worked out from the collider's values and its object's placement.
    virtual WorldShape worldShape() const = 0;
    // The same, kept between frames: made again only once the object's placement (its own or a
    // parent's) or the collider's values have changed, so a collider that stays put costs a
    // check, not a calculation.
    const WorldShape& shape() const;

    const std::string& tag() const;
    int layer() const;
    bool CompareTag(const std::string& tag) const { return this->tag() == tag; }
    // A solid body: a character controller's capsule is never a trigger, whatever the field says.
    bool actsAsTrigger() const { return isTrigger && !controller_; }

    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

protected:
    explicit Collider(bool controller = false) : controller_(controller) {}

    // The collider's own values its volume is made from (centre, sizes), for telling whether a
    // kept shape is still right. A kind of collider that does not give them (false) has its
    // shape made again each time it is asked for.
    using ShapeValues = std::array<float, 8>;
    virtual bool GetShapeValues(ShapeValues& /*out*/) const { return false; }

private:
    friend class PhysicsScene;
    friend class CharacterController; // reads the kept bounds of what it may walk into

    PhysicsScene* scene_ = nullptr;
    uint32_t entries_ = 0; // counts its entries into the scene, so a stale event is recognised
    bool controller_;
    // The kept shape, its bounds, and what it was made from.
    mutable WorldShape shape_;
    mutable glm::vec3 lo_{0.0f}, hi_{0.0f};
    mutable ShapeValues shapeValues_{};
    mutable uint64_t shapeVersion_ = 0; // the placement's version; 0: never made
    mutable uint32_t shapeMade_ = 0;    // counts the times the shape was made

    // What the scene's last physics stage saw of it, to tell a collider that stands from one
    // that moved, and whether it stands among the scene's still colliders.
    uint32_t shapeSimulated_ = 0;
    bool triggerSimulated_ = false;
    bool newInScene_ = true;
    bool still_ = false;    // among the scene's still colliders
    bool inGrid_ = false;   // in the scene's grid of still colliders (perhaps moved off since)
    uint32_t stillFor_ = 0; // physics stages since it last changed
    uint64_t visited_ = 0;  // the last search of the still colliders that met it
};

// A box of `size`, centred on `center`.
class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};

    WorldShape worldShape() const override;
    std::string TypeName() const override { return "BoxCollider"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

protected:
    bool GetShapeValues(ShapeValues& out) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    WorldShape worldShape() const override;
    std::string TypeName() const override { return "SphereCollider"; }
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

protected:
    bool GetShapeValues(ShapeValues& out) const override;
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

protected:
    bool GetShapeValues(ShapeValues& out) const override;
};

} // namespace engine
