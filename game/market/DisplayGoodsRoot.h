#pragma once

#include "game/market/ChocolateFlight.h"

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace game {

class CustomerControl;
class DisplayGoodsControl;
class ShelfCourier;

enum class GoodsRootCondition : int { None = 0, Full = 1 };

// A shelf's chocolate stack: the player and porters put chocolate on it one piece every quarter
// second, customers of its kind standing at it are handed chocolate from its top. A piece thrown
// onto it has its slot reserved at once, so the stack never takes more than it can show.
class DisplayGoodsRoot : public engine::Component {
public:
    static constexpr float TickSeconds = 0.25f;
    // What the shelf holds, kept for the next start ("SHELFCHOCOLATE" + kind + "_" + shelf).
    static constexpr const char* SHELFCHOCOLATE = "SHELFCHOCOLATE";

    int bh = 0;
    DisplayGoodsControl* displayGoodsControl = nullptr;
    GoodsRootCondition goodsRootCondition = GoodsRootCondition::None;
    std::vector<engine::GameObject*> chocolateSum;
    int nowNum = 0;
    int nowTureNum = 0;
    // Pieces porters have put on this shelf since start-up.
    int stockedByPorters = 0;
    std::vector<CustomerControl*> CustomerSum;
    std::vector<ShelfCourier*> porterSum;

    std::string TypeName() const override { return "DisplayGoodsRoot"; }
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    // Every slot is taken, shown or reserved (a stack without slots counts as full).
    bool JudgeMax() const;
    // The ticks: the player puts one piece on, each customer here takes at most one.
    void DisplayChocolate();
    void DisplayChocolateCustomer();
    // Each porter here that is unloading puts one piece of this shelf's kind on.
    void DisplayChocolatePorter();
    // Throws one chocolate from `startPos` onto the next free slot; `bh` is twice the kind.
    void GetChocolateView(const glm::vec3& startPos, int bh,
                          const glm::quat& startRotation = glm::quat(1, 0, 0, 0));
    // The customer is gone for good.
    void Forget(const CustomerControl* customer);
    size_t inFlight() const { return flights_.inFlight(); }

private:
    void FindSlots();
    void Landed();
    // Stores what the shelf holds: the pieces shown and those on their way to it.
    void SaveCount();

    ChocolateFlights flights_;
    bool found_ = false;
    std::string countKey_; // empty for a stack that is no shelf's
};

} // namespace game
