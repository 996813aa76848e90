#include "game/harvest/PadLook.h"

#include "game/harvest/UnlockPad.h"

#include "engine/assets/JsonValues.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace game {

namespace {

// A bold digit is about 0.7 of the letters' height wide; the coin takes one height and a gap.
constexpr float DigitWidth = 0.7f;
constexpr float CoinWidth = 1.0f;
// The coin and the digits fill at most these shares of the tile's width and depth, so that a
// narrow tile (a shelf's, on a row 2.1 deep) still shows its price as large as a line's does; and
// they never grow beyond this.
constexpr float PriceWidthShare = 0.9f;
constexpr float PriceDepthShare = 0.5f;
constexpr float LargestPrice = 1.6f;

void Place(engine::GameObject* go, const glm::vec3& at, const glm::vec3& scale) {
    if (!go)
        return;
    go->transform().SetLocalPosition(at);
    go->transform().SetLocalScale(scale);
}

bool IsPrice(const std::string& label) {
    return label.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

void PadLook::Awake() {
    Resolve();
    restScale_ = transform().localScale();
    Layout();
}

void PadLook::LateUpdate() {
    // A count running down changes the price's digits every frame, its length seldom.
    if (num_ && (num_->text.size() != laidOutLength_ || IsPrice(num_->text) != laidOutPrice_ ||
                 transform().rotation() != laidOutTurn_))
        LayoutPrice();
}

void PadLook::Load(const nlohmann::json& v) {
    const auto read2 = [&](const char* key, glm::vec2 fallback) {
        return engine::ReadVec<2>(v, key, fallback);
    };
    size = glm::max(read2("size", size), glm::vec2(0.2f));
    priceOffset = read2("priceOffset", priceOffset);
}

void PadLook::Dump(nlohmann::json& out) const {
    out["size"] = {size.x, size.y};
    out["paid"] = paid;
}

void PadLook::Resolve() {
    if (resolved_)
        return;
    resolved_ = true;
    engine::GameObject* go = gameObject();
    const char* sides[4] = {"frame/north", "frame/south", "frame/east", "frame/west"};
    for (int i = 0; i < 4; ++i)
        frame_[i] = go->Find(sides[i]);
    base_ = go->Find("base");
    fill_ = go->Find("fill");
    coin_ = go->Find("coin");
    engine::GameObject* num = go->Find("num");
    num_ = num ? num->GetComponent<engine::Text>() : nullptr;
}

engine::Text* PadLook::label() {
    Resolve();
    return num_;
}

void PadLook::Layout() {
    const float w = size.x, d = size.y;
    const float b = std::clamp(0.05f * std::min(w, d), 0.08f, 0.16f);
    const float y = 0.5f * FrameHeight;
    Place(frame_[0], {0, y, 0.5f * (d - b)}, {w, FrameHeight, b});
    Place(frame_[1], {0, y, -0.5f * (d - b)}, {w, FrameHeight, b});
    Place(frame_[2], {0.5f * (w - b), y, 0}, {b, FrameHeight, d - 2 * b});
    Place(frame_[3], {-0.5f * (w - b), y, 0}, {b, FrameHeight, d - 2 * b});
    LayoutFill();
    LayoutPrice();
}

void PadLook::LayoutFill() {
    const float b = std::clamp(0.05f * std::min(size.x, size.y), 0.08f, 0.16f);
    const float w = size.x - 2 * b, d = size.y - 2 * b;
    const float filled = d * std::clamp(paid, 0.0f, 1.0f);
    const float y = 0.5f * SlabHeight;
    // The paid part and the rest share the tile side by side, so no pixel is drawn twice.
    if (fill_) {
        fill_->SetActive(filled > 0.001f);
        Place(fill_, {0, y, -0.5f * d + 0.5f * filled}, {w, SlabHeight, filled});
    }
    if (base_) {
        base_->SetActive(d - filled > 0.001f);
        Place(base_, {0, y, -0.5f * d + filled + 0.5f * (d - filled)}, {w, SlabHeight, d - filled});
    }
}

void PadLook::LayoutPrice() {
    const float b = std::clamp(0.05f * std::min(size.x, size.y), 0.08f, 0.16f);
    const float w = size.x - 2 * b, d = size.y - 2 * b;
    const size_t n = std::max<size_t>(num_ ? num_->text.size() : 1, 1);
    laidOutLength_ = num_ ? num_->text.size() : 0;
    // The price reads left to right on the screen however the pad is turned (a shelf's pad turns
    // with its row): it is laid out along the world's x, in the tile's own units.
    const glm::quat turn = transform().rotation();
    laidOutTurn_ = turn;
    const glm::quat back = glm::inverse(turn);
    glm::vec3 across = back * glm::vec3(1, 0, 0);
    glm::vec3 up = back * glm::vec3(0, 0, 1);
    across.y = up.y = 0.0f;
    across = glm::length(across) > 1e-4f ? glm::normalize(across) : glm::vec3(1, 0, 0);
    up = glm::length(up) > 1e-4f ? glm::normalize(up) : glm::vec3(0, 0, 1);
    const float wide = std::abs(across.x) * w + std::abs(across.z) * d;
    const float deep = std::abs(up.x) * w + std::abs(up.z) * d;
    // A price has its coin; a word in its place ("MAX" on a station at its top level) has none.
    const bool price = !num_ || IsPrice(num_->text);
    laidOutPrice_ = price;
    const float coinWidth = price ? CoinWidth : 0.0f;
    const float digits = DigitWidth * static_cast<float>(n);
    // As large as the tile allows: the coin and the digits across most of its width.
    const float height = std::min(
        {PriceDepthShare * deep, PriceWidthShare * wide / (coinWidth + digits), LargestPrice});
    const float total = height * (coinWidth + digits);
    priceSize_ = {total, height};
    const glm::vec3 middle(priceOffset.x, 0.0f, priceOffset.y);
    const glm::vec3 left = middle - across * (0.5f * total);
    if (coin_) {
        coin_->SetActive(price);
        Place(coin_, left + across * (0.4f * height), {height, 1, height});
    }
    if (num_) {
        num_->fontSize = 100.0f * height;
        num_->transform().SetLocalPosition(left + across * (height * (coinWidth + 0.5f * digits)) +
                                           glm::vec3(0, PriceHeight, 0));
        // Flat on the floor, its top towards the far side of the screen.
        num_->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
    }
}

void PadLook::SetSize(const glm::vec2& widthAndDepth) {
    Resolve();
    size = glm::max(widthAndDepth, glm::vec2(0.2f));
    Layout();
}

void PadLook::SetPaid(float fraction, bool animate) {
    Resolve();
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    engine::KillTweensOf(&paid);
    if (!animate) {
        paid = fraction;
        LayoutFill();
        return;
    }
    engine::DOFloat([this] { return paid; },
                    [this](float f) {
                        paid = f;
                        LayoutFill();
                    },
                    fraction, UnlockPad::CountSeconds)
        ->SetTarget(&paid)
        ->SetLink(gameObject());
}

void PadLook::Pulse() {
    engine::Transform* tr = &transform();
    engine::GameObject* go = gameObject();
    const glm::vec3 rest = restScale_;
    engine::KillTweensOf(tr);
    tr->SetLocalScale(rest);
    engine::DOScale(*tr, rest * PulseScale, 0.35f * PulseSeconds)
        ->SetEase(engine::Ease::OutQuad)
        ->OnComplete([tr, go, rest] {
            engine::DOScale(*tr, rest, 0.65f * PulseSeconds)
                ->SetEase(engine::Ease::OutBack)
                ->SetLink(go);
        });
}

glm::vec3 PadLook::PriceCentre() const {
    return transform().TransformPoint({priceOffset.x, PriceHeight, priceOffset.y});
}

glm::vec3 PadLook::Centre() const {
    return transform().TransformPoint({0, SlabHeight, 0});
}

} // namespace game
