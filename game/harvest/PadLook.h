#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstddef>
#include <string>

namespace engine {
class GameObject;
class Text;
} // namespace engine

namespace game {

// How every pad shows on the floor: a framed tile over exactly its trigger area, the price in
// large digits beside a coin, a fill that grows from the near edge as the price is paid, and a
// pulse when the player steps on. One look for every kind of pad: a pad's template includes
// Prefab/Shared/Pad at the trigger box's centre and sets "size" to the box's width and depth;
// the UnlockPad that owns the price label (or, for an upgrade pad, was handed the tile) drives the
// fill, the pulse and the price (UnlockPad.h says how an owner takes it up).
class PadLook : public engine::Component {
public:
    static constexpr float SlabHeight = 0.07f;   // the tile's top, above every floor's top
    static constexpr float FrameHeight = 0.1f;   // the frame stands a little proud of it
    static constexpr float PriceHeight = 0.075f; // the digits lie just on the tile
    static constexpr float PulseScale = 1.08f;
    static constexpr float PulseSeconds = 0.3f;

    // The trigger area's width (x) and depth (z) in world units.
    glm::vec2 size{2.4f, 2.4f};
    // Where the coin and the price sit, off the tile's centre (x, z), so that they can clear
    // what stands on the pad.
    glm::vec2 priceOffset{0.0f};
    // How much of the price is paid, 0 to 1, as the fill shows it now.
    float paid = 0.0f;

    std::string TypeName() const override { return "PadLook"; }
    void Awake() override;
    void LateUpdate() override;
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    // A new trigger area (width, depth): the tile is laid out again to cover it.
    void SetSize(const glm::vec2& widthAndDepth);
    // Shows `fraction` of the price paid, growing there over the count of the price label
    // when `animate`.
    void SetPaid(float fraction, bool animate);
    // The tile swells and settles: the player has stepped on.
    void Pulse();
    // The middle of the tile's top in the world: where the coins land.
    glm::vec3 Centre() const;
    // The price label, the tile's child "num".
    engine::Text* label();
    // Where the price (its coin and digits) lies in the world, and how far it reaches across the
    // screen and up it, as last laid out: what a marker over the pad must leave readable.
    glm::vec3 PriceCentre() const;
    glm::vec2 PriceSize() const { return priceSize_; }

private:
    void Resolve();
    void Layout();
    void LayoutFill();
    void LayoutPrice();

    bool resolved_ = false;
    engine::GameObject* frame_[4] = {};
    engine::GameObject* base_ = nullptr;
    engine::GameObject* fill_ = nullptr;
    engine::GameObject* coin_ = nullptr;
    engine::Text* num_ = nullptr;
    glm::vec3 restScale_{1.0f};
    size_t laidOutLength_ = 0;
    bool laidOutPrice_ = true;
    glm::quat laidOutTurn_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec2 priceSize_{0.0f};
};

} // namespace game
