#pragma once

#include "engine/core/Component.h"

namespace engine {
class Animator;
class Text;
} // namespace engine

namespace game {

// The amount a customer just paid, rising over the counter for a second.
class IncomeNumControl : public engine::Component {
public:
    static constexpr float ShowSeconds = 1.0f;

    engine::Animator* animator = nullptr;
    engine::Text* text = nullptr;

    std::string TypeName() const override { return "IncomeNumControl"; }
    void Dump(nlohmann::json& out) const override;

    // The counter has just taken the number from the pool.
    void OnStart(int nowMoney);
    void RecycleDemo();
};

} // namespace game
