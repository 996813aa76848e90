#include "game/market/CustomerMgr.h"

#include "game/core/ObjectPool.h"
#include "game/market/CustomerControl.h"
#include "game/market/MarketMgr.h"
#include "game/world/ArrowMgr.h"
#include "game/world/BattleMgr.h"

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace game {

namespace {
const std::string kFolder = "Market";
const std::string kCustomer = "customer";
} // namespace

bool CustomerMgr::Init() {
    speed = 0.0f;
    warmed_ = 0;
    CustomerPos = ObjectPool::Instance().Get(kFolder, "CustomerPos", false);
    if (!CustomerPos) {
        engine::Log::Error("CustomerMgr: template Market/CustomerPos is missing");
        return false;
    }
    MarketPos.clear();
    for (auto& spot : CustomerPos->children())
        MarketPos.push_back(spot.get());
    CustomerPosStart.clear();
    CustomerPosEnd.clear();
    BattleMgr& battle = BattleMgr::Instance();
    if (battle.CustomerPosStart)
        for (auto& p : battle.CustomerPosStart->children())
            CustomerPosStart.push_back(p.get());
    if (battle.CustomerPosEnd)
        for (auto& p : battle.CustomerPosEnd->children())
            CustomerPosEnd.push_back(p.get());
    CustomerSum.reserve(16);
    return true;
}

void CustomerMgr::OnUpdate() {
    const int n = MarketMgr::Exists() ? MarketMgr::Instance().ReturnDisplayChocolateNum() : 0;
    CustomerNumMax = n / 2 + 3;
    // The customers the shelves let in are made ready one a frame from the start of play (and
    // one more for every two shelves bought), so no later frame builds one when it walks in and
    // the first frame does not build them all.
    if (warmed_ < CustomerNumMax) {
        ObjectPool& pool = ObjectPool::Instance();
        pool.Prewarm(kFolder, kCustomer, static_cast<int>(pool.SpareCount(kCustomer)) + 1,
                     [](engine::GameObject* customer) {
                         if (auto* control = customer->GetComponent<CustomerControl>())
                             control->LookUpParts();
                     });
        ++warmed_;
    }
    speed = 0.1f * static_cast<float>(n) + 0.5f;
    // Nothing claims market spots, so this stops spawning only when there are none at all.
    if (MarketPosTrue.size() == MarketPos.size())
        return;
    const float dt = engine::Time::deltaTime();
    if (waitTime > 0.0f) {
        waitTime -= dt;
    } else if (nowTime < maxTime) {
        nowTime += speed * dt;
    } else {
        AddCustomer();
        nowTime = 0.0f;
    }
}

void CustomerMgr::AddCustomer() {
    if (static_cast<int>(CustomerSum.size()) >= CustomerNumMax || CustomerPosStart.empty())
        return;
    engine::GameObject* start = CustomerPosStart[static_cast<size_t>(
        engine::Random::Range(0, static_cast<int>(CustomerPosStart.size())))];
    engine::GameObject* customer = ObjectPool::Instance().Get(kFolder, kCustomer, false);
    if (!customer)
        return;
    customer->transform().SetPosition(start->transform().position());
    int kind = 1;
    int count = 1;
    // A new player is led through the first sale with one piece of kind 1; after the guide,
    // customers ask for the open kind with the most stock.
    if (ArrowMgr::Instance().endnow()) {
        const int most = MarketMgr::Instance().DisplayChocolateNeedNum();
        kind = most == -1 ? 1 : most;
        const int top = CustomerNumMax <= 8 ? 3 : CustomerNumMax == 9 ? 4 : 5;
        count = engine::Random::Range(2, top + 1);
    }
    if (auto* control = customer->GetComponent<CustomerControl>()) {
        control->ChangeNeed(kind, count);
        control->StopPy();
    }
    CustomerSum.push_back(customer);
    ++spawned;
}

void CustomerMgr::RemoveCustomer(engine::GameObject* ObjectGo) {
    auto it = std::find(CustomerSum.begin(), CustomerSum.end(), ObjectGo);
    if (it == CustomerSum.end())
        return; // already put away: never parked twice
    CustomerSum.erase(it);
    ObjectPool::Instance().Recycle(ObjectGo, true);
    ++recycled;
}

engine::GameObject* CustomerMgr::GetMarketPos(engine::GameObject* ObjectGo) {
    if (MarketPosTrue.size() >= MarketPos.size())
        return nullptr;
    auto it = std::find(MarketPosTrue.begin(), MarketPosTrue.end(), ObjectGo);
    if (it != MarketPosTrue.end())
        return MarketPos[static_cast<size_t>(it - MarketPosTrue.begin())];
    MarketPosTrue.push_back(ObjectGo);
    return MarketPos[MarketPosTrue.size() - 1];
}

engine::GameObject* CustomerMgr::GetEndPos() const {
    if (CustomerPosEnd.empty())
        return nullptr;
    return CustomerPosEnd[static_cast<size_t>(
        engine::Random::Range(0, static_cast<int>(CustomerPosEnd.size())))];
}

void CustomerMgr::Dump(nlohmann::json& out) const {
    out["CustomerNumMax"] = CustomerNumMax;
    out["active"] = CustomerSum.size();
    out["nowTime"] = nowTime;
    out["waitTime"] = waitTime;
    out["speed"] = speed;
    out["marketSpots"] = MarketPos.size();
    out["spawned"] = spawned;
    out["recycled"] = recycled;
}

} // namespace game
