#pragma once

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

#include <glm/glm.hpp>

#include <span>
#include <vector>

namespace engine {
class Animator;
}

namespace game {

class AttrackControl;
class ChocolateEndControl;
class WoodBacketControl;

enum class PlayerCondition : int {
    CutTree = 0,
    CarryFlyCocoa = 1,
    CarryCocoa = 2,
    CarryChocolate = 3
};
const char* ToString(PlayerCondition c);

// What the character holds and shows: free hands with the axe, a crate of cocoa flying onto or
// riding on its back, or a stack of up to five chocolates. Every change is announced.
class PlayerControl : public engine::Component {
public:
    static constexpr const char* AxePath =
        "Armature/mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/"
        "mixamorig:RightShoulder/"
        "mixamorig:RightArm/mixamorig:RightForeArm/mixamorig:RightHand/axe";
    // What the hands hold, kept for the next start: the cocoa in the crate on the back, and the
    // kind of the chocolate in each slot ("PLAYERCARRYCHOCOLATE" + slot, 0 for none).
    static constexpr const char* PLAYERCARRYCOCOA = "PLAYERCARRYCOCOA";
    static constexpr const char* PLAYERCARRYCHOCOLATE = "PLAYERCARRYCHOCOLATE";
    static constexpr int CrateCocoaMax = 10; // a tree's crate holds ten

    int cocoaNum = 0;
    engine::GameObject* axe = nullptr;
    engine::Animator* animator = nullptr;
    engine::GameObject* AttrackPos = nullptr;
    AttrackControl* attrackControl = nullptr;
    engine::GameObject* Box = nullptr;
    std::vector<engine::GameObject*> cocoaSum;
    PlayerCondition playerCondition = PlayerCondition::CutTree;
    engine::GameObject* ChocolateSum = nullptr;
    std::vector<engine::GameObject*> ChocolateEnds;
    std::vector<ChocolateEndControl*> chocolateEndControls;
    std::vector<int> chocoNum;
    int m_nowChocolateNum = 0;
    engine::TweenPtr flybox;

    void Start() override;
    void OnAnimationEvent(const std::string& name) override;
    void Dump(nlohmann::json& out) const override;

    int nowChocolateNum() const { return m_nowChocolateNum; }
    void SetNowChocolateNum(int value);

    bool SearchChocolateMax() const;
    void IsCarryChocolate(int bh);
    bool GetEndChocolatebh2D(int _bh) const;
    void RemoveChocolate(int bh);
    void SetChocolateUI();
    void AddBox(const glm::vec3& startPos, int nowNum);
    void RecycleBox(engine::GameObject* ObjectGo, int nowNum);
    void UseBox(const glm::vec3& EndPos);
    void ReSetCondition0();
    bool JudgeCarry();
    // A crate is on its way onto the back: the hands count as full for trees and pickups.
    bool IsCrateFlying() const { return playerCondition == PlayerCondition::CarryFlyCocoa; }
    void AxeActive(bool active);
    void StopAttrack();
    void StartAttrack();
    void JudgeAttrackTree();
    void AniAttackCocoaTree();
    void AniSlap();
    void AniSetLayerWeight(float num);

private:
    void SetCarrying(bool on);
    // Puts chocolates of these codes on the stack, as many as it has room for.
    void CarryChocolates(std::span<const int> codes);
    // The crate lands on the back with `nowNum` pieces.
    void LandCrate(int nowNum);
    void SaveChocolates() const;
    // At start: the hands hold again what the store says they held.
    void RestoreCarry();
};

} // namespace game
