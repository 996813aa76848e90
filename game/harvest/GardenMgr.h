#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace game {

class cocoaControl;

// The garden: its tree grid, the stored garden level and the tree offered for sale.
class GardenMgr : public Singleton<GardenMgr> {
public:
    static constexpr const char* GARDENLV = "GARDENLV";
    static constexpr const char* LOCKMONEY = "LOCKMONEY";
    static constexpr const char* EMPLOYOBJ = "EMPLOYOBJ";

    engine::GameObject* GardenF = nullptr;
    engine::GameObject* Garden = nullptr;
    std::vector<engine::GameObject*> cocoaBase;
    std::vector<cocoaControl*> cocoaControls;
    glm::vec3 cocoaStartPos{3.75f, 0.0f, 6.25f};
    float cocoax = 7.5f;
    float cocoaz = 6.25f;
    int m_GardenLv = 0;
    int GardenLvMax = 6;
    int m_LockMoney = 5;
    int m_EmployObj = 0;

    // Builds the garden under "GardenF" from the stored level; false when a template is missing.
    bool Init();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    int GardenLv() const { return m_GardenLv; }
    void SetGardenLv(int value);
    int LockMoney() const { return m_LockMoney; }
    void SetLockMoney(int value);
    int EmployObj() const { return m_EmployObj; }
    void SetEmployObj(int value);

    // A tree's pad was paid in full: the next tree goes on sale.
    void AddCocoa();
    // Makes the next tree of the grid; false when its template is missing.
    bool AddcocoaBase(bool active, int money);
    glm::vec3 culCocoaPos(int bh) const;
    int CulCocoaUnlockMoney() const;
    void AddEmployObj();
    void InitEmployObj();
    // For farmer `bh` (1-based): its tree while there is cocoa to take, else none.
    engine::GameObject* GetMoreCocoasTree(int bh) const;
    // For farmer `bh` (1-based): its tree's crate holder once the crate is reserved full.
    engine::GameObject* GetMoreCocoasBox(int bh) const;
    bool FirstGetCocoa() const;
};

} // namespace game
