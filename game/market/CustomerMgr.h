#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace game {

// Customers: spawned at the market entrance at a rate and up to a number that grow with the
// shelves bought, each with a need (a chocolate kind and a count), and put back in the pool
// when they have left.
class CustomerMgr : public Singleton<CustomerMgr> {
public:
    int CustomerNumMax = 12;
    std::vector<engine::GameObject*> CustomerSum;
    std::vector<engine::GameObject*> CustomerPosStart;
    std::vector<engine::GameObject*> CustomerPosEnd;
    float nowTime = 0.0f;
    float maxTime = 5.0f;
    float waitTime = 5.0f;
    engine::GameObject* CustomerPos = nullptr;
    std::vector<engine::GameObject*> MarketPos;
    std::vector<engine::GameObject*> MarketPosTrue;
    float speed = 0.0f;
    // Customers spawned and put away since start-up, for the dump.
    int spawned = 0;
    int recycled = 0;

    // False when the market spots' template is missing.
    bool Init();
    // The spawn step, run after every frame's updates.
    void OnUpdate();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    // One more customer at a random spawn point, when below the cap.
    void AddCustomer();
    void RemoveCustomer(engine::GameObject* ObjectGo);
    engine::GameObject* GetMarketPos(engine::GameObject* ObjectGo);
    engine::GameObject* GetEndPos() const;

private:
    // Customers made ready in the pool so far.
    int warmed_ = 0;
};

} // namespace game
