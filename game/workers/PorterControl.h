#pragma once

#include "game/factory/ChocolateCourier.h"
#include "game/harvest/SleepyWorker.h"
#include "game/market/ShelfCourier.h"

#include "engine/core/Component.h"

#include <array>
#include <string>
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

// A hired porter: it loads finished chocolate of its kind at its line's pickup, now and then
// falls asleep there once full, and carries the load to the shelves of that kind that have room.
// Its slot creates it and sets its kind and capacity.
class PorterControl : public engine::Component,
                      public ChocolateCourier,
                      public ShelfCourier,
                      public SleepyWorker {
public:
    // After waking it waits this long before it heads for a shelf.
    static constexpr float WakeUpSeconds = 1.5f;
    // Its load, kept for the next start ("PORTERCARRY" + kind).
    static constexpr const char* PORTERCARRY = "PORTERCARRY";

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

    std::string TypeName() const override { return "PorterControl"; }
    void Start() override;
    void Update() override;
    void Dump(nlohmann::json& out) const override;

    void SetMaxNum(int value);
    // Loads one piece of look `code` (2 x kind + 1); nothing when the stack is full.
    void IsCarryChocolate(int code) override;
    int GetEndChocolatebh2D() const override;
    void RemoveChocolate() override;
    // Refreshes the load label now and plays the level-up burst `waitTime` seconds from now.
    void AddFxLv(float waitTime);
    void AdddizzyFx();
    // Wakes the porter; 1.5 s later it heads for a shelf. Waking a porter that is not asleep,
    // or one already woken, does nothing.
    void RemovedizzyFx();
    void dizzyFxEnd();

    // What the pickup, the shelves and the player's axe ask of a porter.
    int CourierLine() const override { return bh; }
    bool CourierFull() const override { return porterCarryCondition == PorterCarryCondition::full; }
    engine::GameObject* NextFreeSlot() const override;
    bool Unloading() const override { return porterCondition == PorterCondition::Display; }
    int CarriedNum() const override { return nowNum; }
    engine::GameObject* TopSlot() const override;
    bool IsAsleep() const override { return porterCondition == PorterCondition::Sleep && asleep_; }
    void WakeUp() override { RemovedizzyFx(); }

private:
    void FindParts();
    void ReSetCapacity();
    // At start: the stack holds again what the store says it held, at most its capacity.
    void RestoreLoad();
    void SaveLoad() const;
    // Once full: one time in nine it falls asleep, else it heads for a shelf.
    void FullUp(float timerAfterwards);
    void WalkTo(engine::GameObject* target);
    bool partsFound_ = false;
    std::string loadKey_; // made once its slot has given it its kind
    // Holds its sleep effect: set on falling asleep, cleared on the one wake that counts.
    bool asleep_ = false;
};

} // namespace game
