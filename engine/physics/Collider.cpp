/*
 * Keeps a collider's world shape up to date, ties its enabled life to the physics scene, and reads
 * and writes its values as JSON. Callers ask for shape(), which calls the subclass's worldShape()
 * again only if the placement or the values from GetShapeValues() differ from those last used.
 * Each subclass's Load and Dump run the base version first, then handle their own sizes.
 */
#include "engine/physics/Collider.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <stdexcept>

namespace engine {

namespace {

// A collider's size in world units: nothing is larger than the world, a few hundred across.
float NonNegative(const nlohmann::json& v, const char* key, float fallback) {
    return ReadNumber(v, key, fallback, 0.0f, 1000.0f);
}

nlohmann::json Array(const glm::vec3& v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}

} // namespace

Collider::~Collider() {
    // Normally gone already (OnDisable or OnDestroy); a collider freed without either must not
    // stay behind in the scene's list.
    if (scene_)
        scene_->Remove(this);
}

void Collider::OnEnable() {
    // Joins the scene of the current engine, while leaving goes through the stored scene_, so
    // removal does not depend on which engine is current by then.
    PhysicsScene::Of(Engine::Current()).Add(this);
}

void Collider::OnDisable() {
    if (scene_)
        scene_->Remove(this);
}

void Collider::OnDestroy() {
    if (scene_)
        scene_->Remove(this);
}

const WorldShape& Collider::shape() const {
    const uint64_t placed = transform().worldVersion();
    ShapeValues values{};
    const bool known = GetShapeValues(values);
    // The comparison is bitwise, so a NaN equals itself and does not force a remake on each call,
    // while 0.0 turning into -0.0 does cause one.
    if (!known || placed != shapeVersion_ ||
        std::memcmp(values.data(), shapeValues_.data(), sizeof values) != 0) {
        shape_ = worldShape();
        lo_ = shape_.boundsMin();
        hi_ = shape_.boundsMax();
        shapeValues_ = values;
        shapeVersion_ = placed;
        ++shapeMade_;
    }
    return shape_;
}

const std::string& Collider::tag() const {
    return gameObject()->tag;
}

int Collider::layer() const {
    return gameObject()->layer;
}

void Collider::Load(const nlohmann::json& v) {
    isTrigger = v.value("isTrigger", isTrigger);
    center = ReadVec3(v, "center", center);
    // Subclasses read their sizes after this, so a collider may be enabled with its old ones; the
    // next shape() call notices the difference and remakes the shape.
    if (auto it = v.find("enabled"); it != v.end())
        SetEnabled(it->get<bool>());
}

void Collider::Dump(nlohmann::json& out) const {
    out["isTrigger"] = isTrigger;
    out["enabled"] = enabled();
    out["center"] = Array(center);
}

WorldShape BoxCollider::worldShape() const {
    return MakeBox(transform(), center, size);
}

bool BoxCollider::GetShapeValues(ShapeValues& out) const {
    // Every value worldShape() uses must be listed, or changing it would leave a stale shape.
    // Unused slots stay constant because all eight are compared: size.x going from 1 to 2 alters
    // the fourth slot and triggers a remake.
    out = {center.x, center.y, center.z, size.x, size.y, size.z, 0.0f, 0.0f};
    return true;
}

void BoxCollider::Load(const nlohmann::json& v) {
    Collider::Load(v);
    size = ReadVec3(v, "size", size);
    // Written as a negated test so that NaN is refused too; zero passes.
    if (!(size.x >= 0 && size.y >= 0 && size.z >= 0))
        throw std::runtime_error("\"size\" must not be negative");
}

void BoxCollider::Dump(nlohmann::json& out) const {
    Collider::Dump(out);
    out["size"] = Array(size);
}

WorldShape SphereCollider::worldShape() const {
    return MakeSphere(transform(), center, radius);
}

bool SphereCollider::GetShapeValues(ShapeValues& out) const {
    out = {center.x, center.y, center.z, radius, 0.0f, 0.0f, 0.0f, 0.0f};
    return true;
}

void SphereCollider::Load(const nlohmann::json& v) {
    Collider::Load(v);
    radius = NonNegative(v, "radius", radius);
}

void SphereCollider::Dump(nlohmann::json& out) const {
    Collider::Dump(out);
    out["radius"] = radius;
}

WorldShape CapsuleCollider::worldShape() const {
    return MakeCapsule(transform(), center, radius, height);
}

bool CapsuleCollider::GetShapeValues(ShapeValues& out) const {
    out = {center.x, center.y, center.z, radius, height, 0.0f, 0.0f, 0.0f};
    return true;
}

void CapsuleCollider::Load(const nlohmann::json& v) {
    Collider::Load(v);
    radius = NonNegative(v, "radius", radius);
    height = NonNegative(v, "height", height);
}

void CapsuleCollider::Dump(nlohmann::json& out) const {
    Collider::Dump(out);
    out["radius"] = radius;
    out["height"] = height;
}

} // namespace engine
