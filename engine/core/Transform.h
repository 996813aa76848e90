#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace engine {

class GameObject;

// Placement of a scene object: local position, rotation and scale relative to its parent.
// y is up, +x right, +z forward; Euler angles are degrees applied in the order z, x, y, and a
// positive yaw turns clockwise seen from above.
//
// The world placement is kept, not worked out anew from the parent chain at every read. Local
// values are written only through the setters, and a write that changes one marks the object and
// everything under it as moved; a read of a placement nothing moved since it was kept is a load,
// and a moved one rebuilds only the part of the chain that moved.
class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}

    GameObject* gameObject() const { return owner_; }

    const glm::vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p);
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s);

    const glm::vec3& localEulerAngles() const { return localEuler_; }
    void SetLocalEulerAngles(const glm::vec3& euler);
    const glm::quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q);

    // World placement, derived from the parents.
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& world);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& world);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& world);
    glm::vec3 lossyScale() const;

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const;
    glm::vec3 forward() const { return TransformDirection({0, 0, 1}); }
    glm::vec3 right() const { return TransformDirection({1, 0, 0}); }
    glm::vec3 up() const { return TransformDirection({0, 1, 0}); }

    // Euler helpers in the convention above.
    static glm::quat EulerToQuat(const glm::vec3& degrees);
    static glm::vec3 QuatToEuler(const glm::quat& q); // each angle in [0, 360)

    // Changes whenever the world placement may have changed, its own or a parent's; while it
    // reads the same, so does everything derived from the placement (a collider's volume).
    uint64_t worldVersion() const {
        Refresh();
        return version_;
    }

    // The object's parent changed: its world placement, and that of everything under it, has to
    // be built again.
    void ParentChanged() { MarkMoved(); }

private:
    const Transform* parentTransform() const;
    // Marks this placement and all under it as moved. A moved placement's children are always
    // marked too (a child is only rebuilt after its parent), so the walk stops at one already
    // marked.
    void MarkMoved();
    // Brings the kept world placement up to date with the local values of the chain.
    void Refresh() const {
        if (moved_)
            Rebuild();
    }
    void Rebuild() const;

    GameObject* owner_;
    glm::vec3 localPosition_{0.0f};
    glm::vec3 localScale_{1.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localEuler_{0.0f};
    bool rotationFromEuler_ = true; // the rotation was made from the angles, not the reverse

    // The world placement as last built, and what it was built from.
    mutable glm::mat4 world_{1.0f};
    mutable glm::mat4 inverse_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::vec3 worldPosition_{0.0f};
    mutable glm::vec3 lossyScale_{1.0f};
    mutable uint64_t version_ = 0; // 0: never built
    mutable uint64_t inverseVersion_ = 0;
    mutable bool moved_ = true; // the kept placement is out of date
};

} // namespace engine
