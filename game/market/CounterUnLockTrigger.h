#pragma once

#include "game/currency/GoldLedger.h"
#include "game/harvest/UnlockPad.h"
#include "game/workers/SellerCounter.h"

#include "engine/core/Component.h"

#include <array>
#include <string>
#include <vector>

namespace engine {
class Animator;
class Image;
class Text;
} // namespace engine

namespace game {

class CounterControl;
class CustomerControl;

enum class CounterUnLockCondition : int { None = 0, Working = 1 };

// A bought counter at work: while somebody stands in its work zone, the customer at the front
// of its queue is served every five seconds (faster with a good seller) and pays the counter's
// price rate times its purchase; its upgrade pad raises the rate level by level.
class CounterUnLockTrigger : public engine::Component, public SellerCounter {
public:
    static constexpr float TickSeconds = 0.25f;
    // Hired workers walk on this layer.
    static constexpr int SellerLayer = 7;
    static constexpr const char* COUNTEREMPLOYMONEY = "COUNTEREMPLOYMONEY";
    static constexpr const char* COUNTERMPLOYLV = "COUNTERMPLOYLV";

    int bh = 0;
    CounterUnLockCondition counterUnLockCondition = CounterUnLockCondition::None;
    int num = 0;
    std::vector<CustomerControl*> CustomerSum;
    float nowtime = 0.0f;
    float maxtime = 5.0f;
    float speed = 1.0f;
    bool canUp = false;
    engine::GameObject* percent = nullptr;
    engine::Image* fill = nullptr;
    engine::GameObject* InCome = nullptr;
    engine::GameObject* CustomerPos = nullptr;
    engine::GameObject* UIRoot = nullptr;
    engine::Text* moneyText = nullptr;
    engine::Image* moneyImage = nullptr;
    engine::Text* LvText = nullptr;
    engine::Text* speedText = nullptr;
    engine::GameObject* maxUI = nullptr;
    std::vector<engine::GameObject*> lvSum;
    std::vector<int> LvMoney{200, 300, 400, 500, 600, 0};
    float priceRate = 1.0f;
    CounterControl* counterControl = nullptr;
    engine::Animator* ani = nullptr;
    bool onceAddMoney = false;
    // Customers this counter has taken a payment from since start-up (not saved).
    int servedCount = 0;
    // The upgrade pad: its level (0 to 4) and the gold still owed on the next one are kept
    // under the counter's keys.
    UnlockPad pad;

    std::string TypeName() const override { return "CounterUnLockTrigger"; }
    void Start() override;
    void Update() override;
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    int CountEmployLv() const { return pad.level; }
    int CountEmployMoney() const { return pad.owed; }
    bool endLv() const { return pad.endLv; }

    // Redraws the upgrade panel and the counter model for the current level.
    void ReSetUI();
    void ReSetUIfill();
    void ToUp();
    // Serves the front customer when it stands in the work zone.
    void GetMoney();
    void DecreaseGold() { pad.Tick(); }
    void AddFxLvTrue();

    // The hired seller of this counter: from level 1 it works the counter for good, from
    // level 2 it serves faster.
    void SetSellerLevel(int level);
    // A seller's level raised: the counter serves at `rate`.
    void SetCheckoutRate(float rate) override { speed = rate; }

    // Forwarded by the work zone and the upgrade pad volumes.
    void OnTriggerEnterwork(engine::Collider* other);
    void OnTriggerExitwork(engine::Collider* other);
    void OnTriggerEnterupLv(engine::Collider* other);
    void OnTriggerExitupLv(engine::Collider* other);

    // The customer is gone for good.
    void Forget(const CustomerControl* customer);

private:
    void StopCheckout();
    void FindParts();
    void SetWorkers(int n);
    // Tells seller slot bh + 1 that this counter is the one its seller works, and counts a
    // seller hired before this start.
    void RegisterWithSeller();
    // The seller arrived in the work zone: it counts once and for good.
    void CountSeller();

    GoldLedger::Account* takings_ = nullptr;
    bool playerIn_ = false;
    bool sellerIn_ = false;
    bool found_ = false;
};

} // namespace game
