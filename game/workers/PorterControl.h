#pragma once

#include "engine/core/Component.h"

#include <array>
#include <vector>

namespace engine {
class Animator;
class NavMeshAgent;
class ParticleSystem;
class Text;
} // namespace engine

namespace game {

class ChocolateEndControl;

enum class PorterCondition { Chocolate = 0, Display = 1, Sleep = 2 };
enum class PorterCarryCondition { None = 0, Carry = 1, full = 2 };

// A hired porter: it carries finished chocolate of its kind from its line's pickup to the
// shelves of that kind. Its slot creates it and sets its kind and capacity.
class PorterControl : public engine::Component {
public:
    int bh = 0;
    PorterCondition porterCondition = PorterCondition::Chocolate;
    PorterCarryCondition porterCarryCondition = PorterCarryCondition::None;
    int nowNum = 0;
    int maxNum = 1;
    std::array<float, 3> conditionTime{5.0f, 10.0f, 15.0f};
    float nowTime = 0.0f;
    float speed = 1.0f;
    float nextTime = 50.0f;
    engine::GameObject* ChocolateF = nullptr;
    std::vector<engine::GameObject*> ChocolateSum;
    std::vector<ChocolateEndControl*> chocolateEndControls;
    engine::GameObject* capacity = nullptr;
    engine::Text* capatxt = nullptr;
    engine::ParticleSystem* fxhit = nullptr;
    engine::GameObject* FxDizzy = nullptr;
    engine::Animator* animator = nullptr;
    engine::NavMeshAgent* m_Agent = nullptr;

    void Start() override;
    void SetMaxNum(int value);
    // Refreshes the load label now and plays the level-up burst `waitTime` seconds from now.
    void AddFxLv(float waitTime);
    void Dump(nlohmann::json& out) const override;

private:
    void FindParts();
    void ReSetCapacity();
    bool partsFound_ = false;
};

} // namespace game
