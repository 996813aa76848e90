#include "engine/core/Transform.h"

#include "engine/core/BitCast.h"
#include "engine/core/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// Every build of a world placement gets a number no other build had, so whoever keeps something
// derived from a placement (a collider's volume) can tell from the number alone whether it moved.
uint64_t g_lastVersion = 0;

// Bit for bit, so that a value written again unchanged costs nothing and any real change,
// down to the sign of a zero, is seen.
bool Same(const glm::vec3& a, const glm::vec3& b) {
    return BitCast<uint32_t>(a.x) == BitCast<uint32_t>(b.x) &&
           BitCast<uint32_t>(a.y) == BitCast<uint32_t>(b.y) &&
           BitCast<uint32_t>(a.z) == BitCast<uint32_t>(b.z);
}

bool Same(const glm::quat& a, const glm::quat& b) {
    return BitCast<uint32_t>(a.x) == BitCast<uint32_t>(b.x) &&
           BitCast<uint32_t>(a.y) == BitCast<uint32_t>(b.y) &&
           BitCast<uint32_t>(a.z) == BitCast<uint32_t>(b.z) &&
           BitCast<uint32_t>(a.w) == BitCast<uint32_t>(b.w);
}

float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0)
        r += 360.0f;
    if (r >= 360.0f - 1e-4f)
        r = 0.0f;
    return r;
}
} // namespace

glm::quat Transform::EulerToQuat(const glm::vec3& d) {
    const glm::vec3 r = glm::radians(d);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz; // z first, then x, then y
}

glm::vec3 Transform::QuatToEuler(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q)); // m[col][row]
    const float m12 = m[2][1], m02 = m[2][0], m22 = m[2][2], m10 = m[0][1], m11 = m[1][1];
    const float sx = glm::clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    const glm::vec3 d = glm::degrees(glm::vec3(x, y, z));
    return {Wrap360(d.x), Wrap360(d.y), Wrap360(d.z)};
}

// An animation holding a pose sets the same angles every frame: when they are what the rotation
// was last made from, nothing changes and nothing needs rebuilding.
void Transform::SetLocalEulerAngles(const glm::vec3& euler) {
    if (rotationFromEuler_ && Same(euler, localEuler_))
        return;
    localEuler_ = euler;
    localRotation_ = EulerToQuat(euler);
    rotationFromEuler_ = true;
    MarkMoved();
}

void Transform::SetLocalRotation(const glm::quat& q) {
    const glm::quat n = glm::normalize(q);
    if (!rotationFromEuler_ && Same(n, localRotation_))
        return;
    localRotation_ = n;
    localEuler_ = QuatToEuler(localRotation_);
    rotationFromEuler_ = false;
    MarkMoved();
}

// A value written again unchanged (a pose held, a follower at rest) moves nothing.
void Transform::SetLocalPosition(const glm::vec3& p) {
    if (Same(p, localPosition_))
        return;
    localPosition_ = p;
    MarkMoved();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    if (Same(s, localScale_))
        return;
    localScale_ = s;
    MarkMoved();
}

void Transform::MarkMoved() {
    if (moved_)
        return;
    moved_ = true;
    if (owner_)
        for (const auto& child : owner_->children())
            child->transform().MarkMoved();
}

const Transform* Transform::parentTransform() const {
    GameObject* p = owner_ ? owner_->parent() : nullptr;
    return p ? &p->transform() : nullptr;
}

void Transform::Rebuild() const {
    const Transform* p = parentTransform();
    if (p)
        p->Refresh();
    // The same sums in the same order as working the chain out from scratch, so the kept values
    // are exactly the ones a fresh calculation gives.
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                            glm::mat4_cast(localRotation_) *
                            glm::scale(glm::mat4(1.0f), localScale_);
    if (p) {
        world_ = p->world_ * local;
        worldPosition_ = glm::vec3(p->world_ * glm::vec4(localPosition_, 1.0f));
        worldRotation_ = p->worldRotation_ * localRotation_;
        lossyScale_ = p->lossyScale_ * localScale_;
    } else {
        world_ = local;
        worldPosition_ = localPosition_;
        worldRotation_ = localRotation_;
        lossyScale_ = localScale_;
    }
    moved_ = false;
    version_ = ++g_lastVersion;
}

glm::mat4 Transform::localToWorldMatrix() const {
    Refresh();
    return world_;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    Refresh();
    if (inverseVersion_ != version_) {
        inverse_ = glm::inverse(world_);
        inverseVersion_ = version_;
    }
    return inverse_;
}

glm::vec3 Transform::position() const {
    Refresh();
    return worldPosition_;
}

void Transform::SetPosition(const glm::vec3& world) {
    const Transform* p = parentTransform();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

glm::quat Transform::rotation() const {
    Refresh();
    return worldRotation_;
}

void Transform::SetRotation(const glm::quat& world) {
    const Transform* p = parentTransform();
    SetLocalRotation(p ? glm::inverse(p->rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const {
    return QuatToEuler(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& world) {
    SetRotation(EulerToQuat(world));
}

glm::vec3 Transform::lossyScale() const {
    Refresh();
    return lossyScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    Refresh();
    return glm::vec3(world_ * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& local) const {
    return rotation() * local;
}

} // namespace engine
