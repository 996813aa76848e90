#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <string>
#include <vector>

namespace game {

class CounterControl;
class CustomerControl;
class DisplayGoodsControl;
class DisplayGoodsRoot;
class MarketControl;

// The market's progression: which of the five chocolate kinds are open, how many shelves of
// each are bought and what the next one costs, how many checkout counters there are and what
// the next one costs. It builds the shelf and checkout areas and answers where customers,
// porters, the pickups and the guide find shelves and counters.
class MarketMgr : public Singleton<MarketMgr> {
public:
    static constexpr int KindCount = 5;
    // Shelves of kinds 1 to 5.
    static constexpr std::array<int, KindCount> ShelfMax{6, 4, 3, 2, 1};
    static constexpr int CounterLvMax = 2;
    static constexpr int SecondCounterPrice = 1000;
    static constexpr const char* CHOCOLATENUM = "CHOCOLATENUM";
    static constexpr const char* CHOCOLATEMONEY = "CHOCOLATEMONEY";
    static constexpr const char* COUNTERLV = "COUNTERLV";
    static constexpr const char* COUNTERMONEY = "COUNTERMONEY";

    // The shelves of one kind, in child order: each one's stack, its stand point and itself.
    struct ShelfIni {
        engine::GameObject* nowShelf = nullptr;
        std::vector<DisplayGoodsRoot*> ShelfSum;
        std::vector<engine::GameObject*> CustomerPos;
        std::vector<DisplayGoodsControl*> displayGoodsControls;

        explicit ShelfIni(engine::GameObject* group) : nowShelf(group) {}
        void AddRoot(DisplayGoodsRoot* root, engine::GameObject* pos, DisplayGoodsControl* control);
    };

    engine::GameObject* MarketF = nullptr;
    engine::GameObject* Market = nullptr;
    engine::GameObject* CheckOut = nullptr;
    MarketControl* marketControl = nullptr;
    CounterControl* counterControl = nullptr;
    std::array<int, KindCount> m_chocolateNum{-1, -1, -1, -1, -1};
    std::array<int, KindCount> m_chocolateMoney{0, 0, 0, 0, 0};
    int m_counterLv = -1;
    int m_counterMoney = 0;
    std::vector<DisplayGoodsControl*> displayGoodsControls;
    std::vector<ShelfIni> nowShelfs;

    // Builds the shelf and checkout areas under "MarketF" and reads the stored progression;
    // false when a template is missing.
    bool Init();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    // Shelves bought per kind (entry k-1 for kind k): -1 closed, 0 open with its first pad shown.
    const std::array<int, KindCount>& chocolateNum() const { return m_chocolateNum; }
    // Applies the progression rules to a whole new array; set it through ChangeChocolateNum.
    void SetchocolateNum(std::array<int, KindCount> value);
    // Gold still owed on each kind's shown shelf pad.
    const std::array<int, KindCount>& chocolateMoney() const { return m_chocolateMoney; }
    void SetchocolateMoney(const std::array<int, KindCount>& value);
    // Counters: -1 none, 0 the first one's pad shown, 1 and 2 bought.
    int counterLv() const { return m_counterLv; }
    void SetcounterLv(int value);
    int counterMoney() const { return m_counterMoney; }
    void SetcounterMoney(int value);

    // `bh` here is the 0-based kind index. Refreshes every shelf, accepted or not.
    void ChangeChocolateNum(int bh, int value);
    void ChangeChocolateMoney(int bh, int value);
    void ReSetCounterView();

    // The queries take the kind number 1 to 5.
    bool FirstDisplayNum() const;
    // Bought shelves of every kind.
    int ReturnDisplayChocolateNum() const;
    // The kind a new customer asks for (the open kind with the most stock), or -1.
    int DisplayChocolateNeedNum() const;
    // A random stand point: of a stocked shelf, of a bought shelf, of a bought shelf with room.
    engine::GameObject* GetChocolateBh2GoodsPos(int bh) const;
    engine::GameObject* GetChocolateBh2GoodsPosNull(int bh) const;
    engine::GameObject* GetDisplayPos(int bh) const;
    // The first shelf of the highest open kind not above `bh` (kind 1's as the fallback).
    engine::GameObject* GetDisplayZero(int bh) const;
    // A queue place for the customer, when a counter is bought and its queue has room.
    engine::GameObject* GetChechOutPos(CustomerControl* customerControl) const;

    // The price of kind `kind`'s shown pad once `bought` of its shelves are bought.
    static int ShelfPrice(int kind, int bought);
    // The counter pad's price at counter level `lv`.
    static int CounterPrice(int lv);
    // A customer leaves the market for good: no shelf or counter may keep it in a list.
    void ForgetCustomer(const CustomerControl* customer);

private:
    template <class Pred> engine::GameObject* RandomStandPoint(int bh, Pred candidate) const;
    void SaveNum(int index, int value);
    // Reads keys that contradict each other as the nearest state the game can reach.
    void MendContradictions();

    std::array<std::string, KindCount> numKeys_;
    std::array<std::string, KindCount> moneyKeys_;
};

} // namespace game
