#pragma once

#include "game/harvest/UnlockPad.h"

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace engine {
class Animator;
class CapsuleCollider;
class Collider;
class GameObject;
class Text;
} // namespace engine

namespace game {

class BoxControl;

// A cocoa tree: grows pods, throws them into its crate when hit, hands the crate over, and is
// bought on its pad while it is still locked.
class cocoaControl : public engine::Component {
public:
    // What the crate holds, kept for the next start ("CRATECOCOA" + tree).
    static constexpr const char* CRATECOCOA = "CRATECOCOA";

    engine::GameObject* cocoaTree = nullptr;
    engine::Animator* animator = nullptr;
    engine::GameObject* Unlock = nullptr;
    bool isUnlock = false;
    engine::Text* text = nullptr;
    int money = 0;
    std::vector<engine::GameObject*> cocoaSum;
    int nowCocoaNum = 0;
    int CocoaNumMax = 10;
    bool isCocoaMax = false;
    float CreateCocoaStart = 0.0f;
    float CreateCocoaEnd = 2.0f;
    float CreateCocoaOnce = 1.5f;
    std::vector<engine::GameObject*> BoxCocoaSum;
    int nowBoxNumTrue = 0;
    int nowBoxNum = 0;
    int BoxNumMax = 10;
    engine::GameObject* Box = nullptr;
    bool isFull = false;
    std::vector<engine::GameObject*> nowInTreeAttrack;
    std::vector<engine::GameObject*> nowInTreePlayer;
    int bh = 0;
    BoxControl* boxControl = nullptr;
    engine::Text* cocoatxt = nullptr;
    bool isMoveCocoa = false;
    std::vector<engine::GameObject*> flycocoa;
    std::vector<engine::TweenPtr> flyTween;

    // The price sign's payment; only configured while the tree is for sale.
    UnlockPad pad;

    // Room for a full tree and a full crate is made with the tree, so that neither buying it
    // nor hitting it grows a list.
    cocoaControl();

    std::string TypeName() const override { return "cocoaControl"; }
    void Update() override;
    void OnDestroy() override;
    void Dump(nlohmann::json& out) const override;

    // Set-up by the garden right after the tree is made.
    void OnStart(bool active, int _money, int _bh);
    // Finds the label, crate, tree and pods; the garden does it for a tree for sale ahead of
    // the frame it is put out.
    void FindParts();
    void Init(bool active);
    void ResetCocoaUI();
    void SetUnlockUI();
    void SetUnlockUI0();
    // One tick of the price sign while the player stands on it.
    void DecreaseGold();
    // One hit from a hitter standing at `AttrackPos`.
    void DecreaseCocoa(const glm::vec3& AttrackPos);
    // One blow of a chopper standing at `hitter`: heard once, knocking `pods` pods off.
    void Strike(const glm::vec3& hitter, int pods);
    void MoveToBox(engine::GameObject* ObjectGo);
    void MoveBoxEnd(engine::GameObject* ObjectGo, const engine::Tween* tween);
    void BoxClear(int nowNum);
    void BoxClearTo0();
    // Offers the crate to a worker; true when it takes it.
    bool BoxToPlayer(engine::GameObject* Person, int nowNum);
    void BoxFull();
    void BoxEmpty();
    void BoxDisEmpty(int nownum);

    // The trunk's collider, which the chopping triggers touch.
    const engine::CapsuleCollider* trunk() const { return trunk_; }

    // Contacts of the base volume, forwarded by its CocoaBaseTrigger.
    void OnTriggerEnterDemo(engine::Collider* other);
    void OnTriggerExitDemo(engine::Collider* other);

private:
    void Unlocked();
    void HandCrateToPlayer();
    // A pod settles in the crate's next slot.
    void LandInCrate();
    // Stores the crate's pieces, landed and on their way.
    void SaveCrate() const;
    // At start: the crate holds again what the store says it held.
    void RestoreCrate();
    const engine::CapsuleCollider* trunk_ = nullptr;
    // The flights a crate being emptied completes, kept so that emptying allocates nothing.
    std::vector<engine::TweenPtr> completing_;
    std::string crateKey_;
};

// The volume round a tree's base: passes its contacts on to the tree.
class CocoaBaseTrigger : public engine::Component {
public:
    cocoaControl* _cocoaControl = nullptr;

    std::string TypeName() const override { return "CocoaBaseTrigger"; }
    void Start() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
};

} // namespace game
