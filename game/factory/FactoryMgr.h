#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace game {

class Factory0Control;
class FactoryControl;

// The factory: the intake machine and its five production lines, the stored factory level (how
// many lines are unlocked) and what the next line's pad still costs. It shows the whole factory
// once the first tree is bought and every bought line on every start.
class FactoryMgr : public Singleton<FactoryMgr> {
public:
    static constexpr const char* FACTORYLV = "FACTORYLV";
    static constexpr const char* FACTORYLOCKMONEY = "FACTORYLOCKMONEY";
    static constexpr int LineCount = 5;

    engine::GameObject* FactoryF = nullptr;
    engine::GameObject* Factory = nullptr;
    engine::GameObject* normal = nullptr;
    std::vector<engine::GameObject*> FactorySum;
    std::vector<FactoryControl*> FactoryControls;
    Factory0Control* factory0Control = nullptr;
    int m_FactoryLv = -1;
    int m_FactoryLockMoney = 0;

    // Builds the factory under "FactoryF" from the stored level; false when its template or a
    // part the code needs is missing.
    bool Init();
    bool InitFactory();
    // Shows the factory once the garden has its first tree, with the lines the level reveals.
    void SetView();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    int FactoryLv() const { return m_FactoryLv; }
    // Stores the level, prices the next line, reveals the lines and tells the game; reaching
    // level 1 opens chocolate kind 1 in the market.
    void SetFactoryLv(int v);
    int FactoryLockMoney() const { return m_FactoryLockMoney; }
    void SetFactoryLockMoney(int value);

    // The price of the line after `value` lines are unlocked: 500 x (value + 1).
    static int CulUnlockMoney(int value) { return 500 * value + 500; }
    // Where porters of line `bh` (1..5) collect its chocolate; none for a line that is not there.
    engine::GameObject* GetChococlatePos(int bh) const;
    bool FirstGetCocoa() const;
    bool FirstGetChocolate() const;

private:
    // Reads the stored level and what is owed on the next line, as sound values.
    void LoadStored();
};

} // namespace game
