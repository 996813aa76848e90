#pragma once

#include "engine/core/Component.h"

namespace game {

class CounterLockTrigger;
class CounterUnLockTrigger;

enum class CounterCondition : int { None = 0, Lock = 1, UnLock = 2 };
const char* ToString(CounterCondition c);

// One checkout counter: its unlock pad while it is for sale, the working counter once bought.
class CounterOne : public engine::Component {
public:
    CounterCondition counterCondition = CounterCondition::None;
    engine::GameObject* Lock = nullptr;
    engine::GameObject* UnLock = nullptr;
    int bh = 0;
    CounterUnLockTrigger* counterUnLockTrigger = nullptr;

    std::string TypeName() const override { return "CounterOne"; }
    void Start() override;
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    // The second counter goes on sale only once more than five shelves are bought.
    void SetView();

private:
    void FindParts();
    CounterLockTrigger* pad_ = nullptr;
    bool found_ = false;
};

} // namespace game
