#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace engine {
class Animator;
class Collider;
class Text;
} // namespace engine

namespace game {

class RoasterTrigger;

enum class MachineCondition : int { Lock = 0, Unlock = 1, StartDecrease = 2 };
const char* ToString(MachineCondition c);

// The intake machine at the head of the factory: the player and the farmers tip cocoa into its
// hopper, it keeps up to 100 units, grinds one at a time and puts a raw piece on the belt for
// every unit and a half, dealing the pieces to the unlocked lines in turn. The roaster's level
// sets its pace.
class Factory0Control : public engine::Component {
public:
    static constexpr const char* COCOANUM = "COCOANUM";
    static constexpr int FarmerCrate = 10; // a farmer always tips a full crate

    int m_cocoaNum = 0;
    int cocoaNumMax = 100;
    MachineCondition machineCondition = MachineCondition::Lock;
    float nowTime = 1.0f;
    float maxTime = 1.0f;
    bool CanLongChocolate = false;
    int LongChocolateTimes = 2;
    int LongChocolateTimesMax = 2;
    float nowTime2 = 1.5f;
    float maxTime2 = 1.5f;
    float speedRate = 1.0f;
    RoasterTrigger* roasterTrigger = nullptr;
    int ShutNowNum = 1;
    glm::vec3 InitPos{6.6f, 0.4f, -17.17f};

    engine::GameObject* UnlockMachine = nullptr;
    engine::GameObject* LockMachine = nullptr;
    engine::GameObject* UnlockAnim = nullptr;
    engine::GameObject* FxCocoaSmoke = nullptr;
    engine::GameObject* FxCocoa = nullptr;
    engine::Animator* AniMachine = nullptr;
    engine::GameObject* cocoaEnd = nullptr;
    engine::Text* cocoaText = nullptr;
    // The free pad that opens the factory ("lockPad"); shown only while it is locked.
    engine::GameObject* LockPad = nullptr;
    // Pieces put on the belt since start-up.
    int piecesReleased = 0;
    // Cocoa the farmers have tipped in since start-up.
    int cocoaFromFarmers = 0;

    void Update() override;

    // Start-up, once, from the factory manager.
    void OnStart();
    void SetView();
    void ReSetUI();
    void UnLockDemo();
    // A body came into the drop zone: a player with a crate, or a farmer bringing one.
    void OnTriggerEnterUnLock(engine::Collider* other);
    void AddCocoaNum(int amount);
    void DecreaseCococa();
    void StartMachine();
    void JudgeMachineWorkingCondition();
    void StopMachine();
    void OnceMachine();
    void OnceMachineLongChocolate();
    void CreateLongChocolate();

    int cocoaNum() const { return m_cocoaNum; }
    // Stored at every change.
    void SetCocoaNum(int value);

    void Dump(nlohmann::json& out) const override;

private:
    bool started_ = false;
};

} // namespace game
