#pragma once

#include "game/factory/CocoaCourier.h"
#include "game/harvest/CrateFetcher.h"
#include "game/harvest/SleepyWorker.h"

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

#include <glm/glm.hpp>

#include <array>
#include <string>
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
// to the cocoa intake, and now and then falls asleep after a delivery. Its slot creates it,
// gives it its number and sets its level.
class FarmerControl : public engine::Component,
                      public CrateFetcher,
                      public CocoaCourier,
                      public SleepyWorker {
public:
    // Whether it carries a crate, kept for the next start ("FARMERCARRY" + farmer, 1 or 0).
    static constexpr const char* FARMERCARRY = "FARMERCARRY";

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
    glm::vec3 machine{2.0f, 0.0f, -17.0f};
    engine::ParticleSystem* fxhit = nullptr;
    engine::GameObject* FxDizzy = nullptr;

    std::string TypeName() const override { return "FarmerControl"; }
    void Update() override;
    void OnAnimationEvent(const std::string& name) override;
    void Dump(nlohmann::json& out) const override;

    // Right after the slot created the farmer: its number (its tree is tree `_bh` - 1) and the
    // parts it works with.
    void OnStart(int _bh);
    // Each asks the garden or the intake for a destination and walks there; false when there
    // is none.
    bool GetTreePos();
    bool GetBoxPos();
    bool GetMachinePos();
    bool GetReturnBox() const { return !hasBox; }
    // Ends the chopping phase on the next frame.
    void NextTime() { nowTime += 10.0f; }
    // The tree's crate is handed over and flies from `startPos` onto the back.
    void AddBox(const glm::vec3& startPos) override;
    void RecycleBox(engine::GameObject* ObjectGo);
    // The intake takes the crate: its pods fly to `EndPos`.
    void UseBox(const glm::vec3& EndPos) override;
    void ReturnBox();
    void CocoaSumActive(bool active);
    // Falls asleep, and wakes (by itself, or slapped by the player).
    void AdddizzyFx();
    void RemovedizzyFx();
    void AniAttackCocoaTree();
    void JudgeAttrackTree();
    void AniSetLayerWeight(float num);
    // Pods knocked off per blow, at most: the farmer's level.
    void SetOnceAttrackTimes(int times);
    // The level-up burst, `waitTime` seconds from now.
    void AddFxLv(float waitTime);
    void AddFxLvTrue();

    // What the crate and the intake ask of a farmer.
    bool FetchesCrate() const override { return farmerCondition == FarmerCondition::GetBox; }
    bool BringsCrate() const override { return hasBox && !IsBoxEmpty; }
    bool IsAsleep() const override { return farmerCondition == FarmerCondition::Sleep; }
    void WakeUp() override { RemovedizzyFx(); }

private:
    // Waits out the state's minimum time; true once it is over.
    bool Waited();
    void SetCondition(FarmerCondition next);
    // Turns to face its tree while it stands chopping.
    void FaceTree();
    // Stores whether it carries a crate.
    void SaveCrate() const;

    engine::GameObject* tree_ = nullptr; // the tree it walked to last
    engine::TweenPtr flyBox_;            // the crate flying onto the back
    bool started_ = false;
    std::string crateKey_;
};

} // namespace game
