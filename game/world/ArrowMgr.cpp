/*
 * Works out which step of the guide is reached and lights that step's marker. InitArrow gathers
 * the markers in child order, so a marker's place in ArrowSum is its step number. ArrowBh asks
 * StepDone about the current step, moves num forward and copies it to numnow, which IsEnd compares
 * with the marker count. The end is kept in the save through Setendnow; the step is not saved and
 * is worked out again from the other managers.
 */
#include "game/world/ArrowMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PlayerControl.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/MarketMgr.h"
#include "game/world/PlayerMgr.h"

#include <nlohmann/json.hpp>

namespace game {

bool ArrowMgr::Init() {
    m_endnow = LocalSave::GetInt(ENDNOW, 0) == 1;
    ArrowF = engine::GameObject::Create("ArrowF"); // always a fresh root
    return InitArrow();
}

bool ArrowMgr::InitArrow() {
    Arrow = ObjectPool::Instance().Get("MainRoad", "Arrow", ArrowF, false);
    if (!Arrow)
        return false;
    ArrowSum.clear();
    for (const auto& marker : Arrow->children())
        ArrowSum.push_back(marker.get());
    // Nothing shows before the first frame of play has worked out the step.
    UnActive();
    return true;
}

// A step whose manager does not exist yet counts as not done, and so does a number outside 0 to 4.
bool ArrowMgr::StepDone(int step) {
    switch (step) {
    case 0:
        return GardenMgr::Exists() && GardenMgr::Instance().GardenLv() >= 1 &&
               GardenMgr::Instance().FirstGetCocoa();
    case 1: {
        if (!FactoryMgr::Exists())
            return false;
        const FactoryMgr& factory = FactoryMgr::Instance();
        return factory.FactoryLv() >= 0 && factory.factory0Control &&
               factory.factory0Control->cocoaNum() >= 1;
    }
    case 2: {
        if (!FactoryMgr::Exists() || FactoryMgr::Instance().FactoryLv() < 1 || !PlayerMgr::Exists())
            return false;
        const PlayerControl* player = PlayerMgr::Instance().playerControl;
        // Holds just while the chocolate is carried, but num never goes back, so putting it down
        // later does not reopen the step.
        return player && player->playerCondition == PlayerCondition::CarryChocolate;
    }
    case 3:
        return MarketMgr::Exists() && MarketMgr::Instance().chocolateNum()[0] >= 1 &&
               MarketMgr::Instance().FirstDisplayNum();
    case 4: {
        if (!MarketMgr::Exists() || MarketMgr::Instance().counterLv() < 1)
            return false;
        const CounterControl* counters = MarketMgr::Instance().counterControl;
        if (!counters || counters->counterOnes.empty() || !counters->counterOnes[0])
            return false;
        const CounterUnLockTrigger* first = counters->counterOnes[0]->counterUnLockTrigger;
        return first && first->onceAddMoney;
    }
    default:
        return false;
    }
}

void ArrowMgr::ArrowBh() {
    // Steps only move on, and several can pass in one frame when their goals already hold.
    while (num < StepCount && StepDone(num))
        ++num;
    numnow = num;
    const int markers = static_cast<int>(ArrowSum.size());
    // With five markers and num at 5 no index matches, so the last marker goes dark too.
    for (int i = 0; i < markers; ++i)
        ArrowSum[i]->SetActive(i == num);
}

bool ArrowMgr::IsEnd() const {
    // The saved flag ends the guide at once; without it, five markers mean the end comes when
    // numnow reaches 5.
    return m_endnow || numnow >= static_cast<int>(ArrowSum.size());
}

void ArrowMgr::UnActive() {
    for (engine::GameObject* marker : ArrowSum)
        marker->SetActive(false);
}

void ArrowMgr::Setendnow(bool value) {
    m_endnow = value;
    LocalSave::SetInt(ENDNOW, value ? 1 : 0);
}

void ArrowMgr::Dump(nlohmann::json& out) const {
    out["root"] = ArrowF ? ArrowF->Path() : "";
    out["endnow"] = m_endnow;
    out["num"] = num;
    out["numnow"] = numnow;
    out["markers"] = ArrowSum.size();
}

} // namespace game
