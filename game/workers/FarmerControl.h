#pragma once

#include "engine/core/Component.h"

#include <array>
#include <vector>

namespace engine {
class Animator;
class NavMeshAgent;
class ParticleSystem;
} // namespace engine

namespace game {

class AttrackControl_Farmer;

enum class FarmerCondition { None = 0, AttrackTree = 1, GetBox = 2, MoveBox = 3, Sleep = 4 };

// A hired farmer: it works one tree of the garden, fetches the tree's full crate and carries it
// to the cocoa intake. Its slot creates it, gives it its number and sets its level.
class FarmerControl : public engine::Component {
public:
    engine::Animator* animator = nullptr;
    engine::GameObject* Box = nullptr;
    std::vector<engine::GameObject*> CocoaSum;
    int bh = 0;
    bool hasBox = false;
    engine::NavMeshAgent* m_Agent = nullptr;
    AttrackControl_Farmer* attrackControl_Farmer = nullptr;
    FarmerCondition farmerCondition = FarmerCondition::None;
    float nowTime = 0.0f;
    std::array<float, 5> ConditionTime{0.5f, 10.0f, 1.0f, 1.0f, 15.0f};
    float behaviourSpeed = 1.0f;
    bool IsBoxEmpty = false;
    engine::ParticleSystem* fxhit = nullptr;
    engine::GameObject* FxDizzy = nullptr;

    // Right after the slot created the farmer: its number (its tree is tree `_bh` - 1) and the
    // parts it works with.
    void OnStart(int _bh);
    // Pods knocked off per blow, at most: the farmer's level.
    void SetOnceAttrackTimes(int times);
    // The level-up burst, `waitTime` seconds from now.
    void AddFxLv(float waitTime);
    void AddFxLvTrue();
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
