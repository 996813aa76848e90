/*
 * Keeps a hiring slot's level, next price and worker in step, and stores the first two. Restore
 * and SetEmployLv both lead to SpawnWorker, which creates the worker and passes the level to the
 * concrete slot's SetUpWorker; later raises go to ApplyUpgrade instead. The level is the
 * authority, and the price is derived from it.
 */
#include "game/workers/EmployControl.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/harvest/GardenMgr.h"
#include "game/world/CameraMgr.h"

#include "engine/core/GameObject.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace game {

// settings is moved from last, which works because settings_ is declared after the members that
// read it; members initialise in declaration order.
EmployControl::EmployControl(Settings settings, int _bh)
    : bh(_bh), levelKey(LocalSave::NumberedKey(settings.levelKeyPrefix, _bh)),
      priceKey(LocalSave::NumberedKey(settings.priceKeyPrefix, _bh)), LvMoney(settings.LvMoney),
      LvMax(settings.LvMax), settings_(std::move(settings)) {}

void EmployControl::Restore() {
    m_EmployLv = LocalSave::GetLevel(levelKey, 0, LvMax, 0);
    // The price always follows from the level; a stored price that disagrees was damaged, and
    // a damaged price must neither make a step cheaper nor dearer than the table says.
    m_EmployMoney = PriceOf(m_EmployLv);
    if (LocalSave::HasKey(priceKey)) {
        const int stored = LocalSave::GetInt(priceKey, m_EmployMoney);
        if (stored != m_EmployMoney)
            engine::Log::Warning("stored " + priceKey + " " + std::to_string(stored) +
                                 " does not match level " + std::to_string(m_EmployLv) +
                                 "; the price is " + std::to_string(m_EmployMoney));
    }
    // Spawns directly, since SetEmployLv would ignore a level the slot already has.
    if (m_EmployLv > 0)
        SpawnWorker(m_EmployLv);
}

// For slot 1, a table entry of 250 gives 250 x 2 = 500. A level outside the table costs 0.
int EmployControl::PriceOf(int level) const {
    if (level < 0 || level >= static_cast<int>(LvMoney.size()))
        return 0;
    return LvMoney[static_cast<size_t>(level)] * (bh + 1);
}

void EmployControl::SetEmployLv(int value) {
    if (value == m_EmployLv || value < 1 || value > LvMax)
        return;
    // A slot whose worker could not be created earlier tries again here, at the new level.
    if (!worker_)
        SpawnWorker(value);
    else
        ApplyUpgrade(value);
    // Reaching level 2 stores PriceOf(2), the price of going on to 3. m_EmployLv is still the old
    // level while the worker is set up, so the overrides must use the level they are given.
    SetEmployMoney(PriceOf(value));
    m_EmployLv = value;
    LocalSave::SetInt(levelKey, value);
}

void EmployControl::SetEmployMoney(int value) {
    m_EmployMoney = value;
    LocalSave::SetInt(priceKey, value);
}

// SetUpWorker runs only once worker_ is set, so overrides may use it without a null check.
void EmployControl::SpawnWorker(int level) {
    worker_ = CreateWorker();
    if (!worker_) {
        engine::Log::Error(std::string("no worker template ") + settings_.folder + "/" +
                           settings_.templateName + " for " + levelKey);
        return;
    }
    SetUpWorker(level);
}

engine::GameObject* EmployControl::CreateWorker() {
    GardenMgr& garden = GardenMgr::Instance();
    return ObjectPool::Instance().Get(settings_.folder, settings_.templateName, garden.GardenF,
                                      false);
}

void EmployControl::CameraMoveToOther() {
    if (worker_)
        CameraMgr::Instance().MoveToOther(worker_, 60.0f);
}

void EmployControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["level"] = m_EmployLv;
    out["price"] = m_EmployMoney;
    out["LvMax"] = LvMax;
    out["worker"] = worker_ ? worker_->Path() : "";
}

} // namespace game
