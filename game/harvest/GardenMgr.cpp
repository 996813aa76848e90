/*
 * Builds the grid of cocoa trees from the stored level and moves it on as trees are bought. The
 * trees standing are the bought ones plus one for sale, until the garden is complete. Init reads
 * the store and rebuilds that state; AddCocoa then raises the level, prices the next tree and
 * places it. The node list and the component list run in parallel, so one index means the same
 * tree in both.
 */
#include "game/harvest/GardenMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/Send.h"
#include "game/core/WorldRoot.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/ui/BattleWindow.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace game {

bool GardenMgr::Init() {
    EnsureRoot(GardenF, "GardenF");
    Garden = ObjectPool::Instance().Get("MainRoad", "garden", GardenF, false);
    if (!Garden) {
        engine::Log::Error("GardenMgr: template MainRoad/garden is missing");
        return false;
    }
    cocoaBase.clear();
    cocoaControls.clear();
    // Room for the whole garden, so buying a tree grows no list.
    cocoaBase.reserve(static_cast<size_t>(GardenLvMax));
    cocoaControls.reserve(static_cast<size_t>(GardenLvMax));
    Garden->Reserve(static_cast<size_t>(GardenLvMax), 0);
    // A damaged store must not build more trees than the grid holds, nor make a tree cheaper.
    m_GardenLv = LocalSave::GetLevel(GARDENLV, 0, GardenLvMax, 0);
    // Level 3 gives 150 here. Level 0 would give 0 by the formula, so the first tree uses 5
    // instead.
    m_LockMoney = LocalSave::GetOwed(LOCKMONEY, m_GardenLv == 0 ? 5 : CulCocoaUnlockMoney());
    m_EmployObj = LocalSave::GetLevel(EMPLOYOBJ, 0, 4, 0);
    for (int i = 0; i < m_GardenLv; ++i)
        if (!AddcocoaBase(true, 0))
            return false;
    // At level 2 of 6 this makes the third tree, the one for sale, which leaves three to prewarm
    // below.
    if (m_GardenLv != GardenLvMax && !AddcocoaBase(false, m_LockMoney))
        return false;
    // The trees still to buy are made now, so that buying one builds nothing in its frame.
    const int toBuy = GardenLvMax - static_cast<int>(cocoaBase.size());
    // Their parts are found then too.
    if (toBuy > 0 &&
        !ObjectPool::Instance().Prewarm("garden", "cocoaBase", toBuy, [](engine::GameObject* node) {
            if (auto* tree = node->GetComponent<cocoaControl>())
                tree->FindParts();
        }))
        return false;
    InitEmployObj();
    return true;
}

// The member and the store are set before the message goes out, so a listener that asks for the
// level gets the new one. The message carries the change and the new level.
void GardenMgr::SetGardenLv(int value) {
    const int old = m_GardenLv;
    m_GardenLv = value;
    LocalSave::SetInt(GARDENLV, value);
    Send::SendMsg(SendType::GardenLvChange, value - old, value);
    if (value == 1)
        FactoryMgr::Instance().SetView();
}

void GardenMgr::SetLockMoney(int value) {
    m_LockMoney = value;
    LocalSave::SetInt(LOCKMONEY, value);
}

void GardenMgr::SetEmployObj(int value) {
    m_EmployObj = value;
    LocalSave::SetInt(EMPLOYOBJ, value);
}

// The level must rise first, because the price is worked out from it: buying the first tree makes
// the level 1 and the next price 50. Levels 1 to 4 each add one to the employ count, which fits
// the limit of 4 used in Init.
void GardenMgr::AddCocoa() {
    const int old = m_GardenLv;
    SetGardenLv(old + 1);
    if (old >= GardenLvMax - 1)
        return; // the garden is complete
    const int price = CulCocoaUnlockMoney();
    SetLockMoney(price);
    AddcocoaBase(false, price);
    if (m_GardenLv <= 4) {
        AddEmployObj();
        SetEmployObj(m_EmployObj + 1);
    }
}

// The new tree's index is the list size before it is added. A node without the component still
// puts a null in the second list, which keeps the indexes aligned; that is why the lookups test
// for null.
bool GardenMgr::AddcocoaBase(bool active, int money) {
    engine::GameObject* node = ObjectPool::Instance().Get("garden", "cocoaBase", Garden, false);
    if (!node) {
        engine::Log::Error("GardenMgr: template garden/cocoaBase is missing");
        return false;
    }
    const int i = static_cast<int>(cocoaBase.size());
    node->transform().SetLocalPosition(culCocoaPos(i));
    cocoaBase.push_back(node);
    auto* tree = node->GetComponent<cocoaControl>();
    if (tree)
        tree->OnStart(active, money, i);
    cocoaControls.push_back(tree);
    return tree != nullptr;
}

glm::vec3 GardenMgr::culCocoaPos(int bh) const {
    return {cocoaStartPos.x - cocoax * static_cast<float>(bh % 2), cocoaStartPos.y,
            cocoaStartPos.z - cocoaz * static_cast<float>(bh / 2)};
}

int GardenMgr::CulCocoaUnlockMoney() const {
    return m_GardenLv * 50;
}

void GardenMgr::AddEmployObj() {
    if (BattleWindow* hud = BattleWindow::Instance()) {
        hud->LockFarmerNum += 1;
        hud->ReSetEmployUI();
    }
}

// Replays the stored count into the window without raising or saving it again.
void GardenMgr::InitEmployObj() {
    for (int i = 0; i < m_EmployObj; ++i)
        AddEmployObj();
}

// Farmer 1 maps to index 0. A number outside the list, a tree still for sale and a full tree give
// null.
engine::GameObject* GardenMgr::GetMoreCocoasTree(int bh) const {
    const int i = bh - 1;
    if (i < 0 || i >= static_cast<int>(cocoaControls.size()))
        return nullptr;
    const cocoaControl* tree = cocoaControls[static_cast<size_t>(i)];
    return tree && tree->isUnlock && !tree->isFull ? cocoaBase[static_cast<size_t>(i)] : nullptr;
}

engine::GameObject* GardenMgr::GetMoreCocoasBox(int bh) const {
    const int i = bh - 1;
    if (i < 0 || i >= static_cast<int>(cocoaControls.size()))
        return nullptr;
    const cocoaControl* tree = cocoaControls[static_cast<size_t>(i)];
    return tree && tree->isFull ? tree->Box : nullptr;
}

bool GardenMgr::FirstGetCocoa() const {
    return !cocoaControls.empty() && cocoaControls[0] && cocoaControls[0]->nowBoxNumTrue > 0;
}

void GardenMgr::Dump(nlohmann::json& out) const {
    out["root"] = GardenF ? GardenF->Path() : "";
    out["GardenLv"] = m_GardenLv;
    out["LockMoney"] = m_LockMoney;
    out["EmployObj"] = m_EmployObj;
    out["trees"] = cocoaBase.size();
}

} // namespace game
