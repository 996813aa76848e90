#pragma once

#include "engine/core/Component.h"

namespace game {

class DisplayGoodsRoot;
class DisplayGoodsSignTrigger;

enum class DisplayGoodsCondition : int { None = 0, Lock = 1, UnLock = 2 };
const char* ToString(DisplayGoodsCondition c);

// One shelf: hidden while its kind is closed or the shelves before it are not bought, showing
// its pad while it is the next one for sale, and its body and chocolate stack once bought.
class DisplayGoodsControl : public engine::Component {
public:
    engine::GameObject* ChocolateRoot = nullptr;
    engine::GameObject* Model = nullptr;
    engine::GameObject* Sign = nullptr;
    engine::GameObject* StandSign = nullptr;
    engine::GameObject* CustomerPos = nullptr;
    engine::GameObject* PlayerPos = nullptr;
    DisplayGoodsCondition displayGoodsCondition = DisplayGoodsCondition::None;
    int bh = 0;
    DisplayGoodsRoot* displayGoodsRoot = nullptr;

    std::string TypeName() const override { return "DisplayGoodsControl"; }
    void Start() override;
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    // Shows the parts the shelf's condition calls for.
    void SetView();
    // Finds the shelf's parts; the shelf area may draw a shelf before the shelf has started.
    void FindParts();

private:
    DisplayGoodsSignTrigger* pad_ = nullptr;
    bool found_ = false;
};

} // namespace game
