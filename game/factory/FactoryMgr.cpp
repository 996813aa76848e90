/*
 * Builds the factory from its template and holds the level that decides which lines are shown,
 * what the next one costs and where the intake sends pieces. Init loads the stored level before
 * InitFactory, because the intake's OnStart reads it. After that SetFactoryLv is the one path for
 * progress: it prices, reveals, stores and announces the new level. FactorySum and FactoryControls
 * run in parallel, with line bh at index bh - 1.
 */
#include "game/factory/FactoryMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/Send.h"
#include "game/core/WorldRoot.h"
#include "game/factory/DisplayControl.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/market/MarketMgr.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace game {

bool FactoryMgr::Init() {
    EnsureRoot(FactoryF, "FactoryF");
    LoadStored();
    return InitFactory();
}

void FactoryMgr::LoadStored() {
    // Play only ever stores -1 (nothing bought) and 1..5; anything else is a damaged store.
    const int stored = LocalSave::GetInt(FACTORYLV, -1);
    m_FactoryLv = LocalSave::GetLevel(FACTORYLV, -1, LineCount, -1);
    if (m_FactoryLv == 0) {
        // Level 0 would open the intake with no line to send pieces to, and the intake pad
        // would never act again: start from the free pad instead.
        engine::Log::Warning("stored \"" + std::string(FACTORYLV) + "\" " + std::to_string(stored) +
                             " is no factory level, using -1");
        m_FactoryLv = -1;
    }
    // The next line's pad never asks for more than its price.
    m_FactoryLockMoney =
        m_FactoryLv < 0 ? 0 : LocalSave::GetOwed(FACTORYLOCKMONEY, CulUnlockMoney(m_FactoryLv));
}

bool FactoryMgr::InitFactory() {
    Factory = ObjectPool::Instance().Get("MainRoad", "factory", FactoryF, false);
    if (!Factory) {
        engine::Log::Error("FactoryMgr: template MainRoad/factory is missing");
        return false;
    }
    FactorySum.clear();
    FactoryControls.clear();
    normal = Factory->Find("flowLine/normal");
    if (normal) {
        for (auto& line : normal->children()) {
            FactorySum.push_back(line.get());
            FactoryControls.push_back(line->GetComponent<FactoryControl>());
            // Hidden until SetView reveals the lines the level allows.
            line->SetActive(false);
        }
    }
    engine::GameObject* intake = Factory->Find("flowLine/0");
    factory0Control = intake ? intake->GetComponent<Factory0Control>() : nullptr;
    // The size check and the null count together let later code index all five lines and find a
    // control on each.
    if (!factory0Control || FactorySum.size() != LineCount ||
        std::count(FactoryControls.begin(), FactoryControls.end(), nullptr) > 0) {
        engine::Log::Error("FactoryMgr: the factory template lacks its intake or its five lines");
        return false;
    }
    factory0Control->OnStart();
    SetView();
    return true;
}

void FactoryMgr::SetView() {
    if (!Factory)
        return;
    if (GardenMgr::Instance().GardenLv() < 1) {
        Factory->SetActive(false);
        return;
    }
    Factory->SetActive(true);
    // Shows one line more than are bought, so the next plot and its pad can be reached: level 1
    // shows indices 0 and 1, level 5 shows all five, -1 none.
    for (int i = 0; i < static_cast<int>(FactorySum.size()); ++i)
        FactorySum[static_cast<size_t>(i)]->SetActive(i <= m_FactoryLv);
}

void FactoryMgr::SetFactoryLv(int v) {
    // Priced before SetView, since the line revealed there has a pad that reads this amount when
    // it starts. An unchanged level keeps what has already been paid off.
    if (v != m_FactoryLv)
        SetFactoryLockMoney(CulUnlockMoney(v));
    m_FactoryLv = v;
    if (v >= 0)
        SetView();
    LocalSave::SetInt(FACTORYLV, v);
    // Sent once the level is set and stored and the lines are shown, so listeners see the new
    // state.
    Send::SendMsg(SendType::FactoryLvChange);
    if (v == 1) {
        MarketMgr& market = MarketMgr::Instance();
        market.ChangeChocolateNum(0, market.chocolateNum()[0] + 1);
    }
}

void FactoryMgr::SetFactoryLockMoney(int value) {
    m_FactoryLockMoney = value;
    LocalSave::SetInt(FACTORYLOCKMONEY, value);
}

engine::GameObject* FactoryMgr::GetChococlatePos(int bh) const {
    if (bh < 1 || bh > static_cast<int>(FactoryControls.size()))
        return nullptr;
    const FactoryControl* line = FactoryControls[static_cast<size_t>(bh - 1)];
    return line ? line->DisplaySign : nullptr;
}

bool FactoryMgr::FirstGetCocoa() const {
    return factory0Control && factory0Control->cocoaNum() > 0;
}

// Looks at the first line alone; chocolate waiting on other lines does not count.
bool FactoryMgr::FirstGetChocolate() const {
    const FactoryControl* line = FactoryControls.empty() ? nullptr : FactoryControls[0];
    return line && line->displayControl && line->displayControl->nowNum > 0;
}

void FactoryMgr::Dump(nlohmann::json& out) const {
    out["root"] = FactoryF ? FactoryF->Path() : "";
    out["factoryShown"] = Factory != nullptr && Factory->activeInHierarchy();
    out["FactoryLv"] = m_FactoryLv;
    out["FactoryLockMoney"] = m_FactoryLockMoney;
    nlohmann::json lines = nlohmann::json::array();
    for (const engine::GameObject* line : FactorySum)
        lines.push_back(line->activeSelf());
    out["linesShown"] = lines;
}

} // namespace game
