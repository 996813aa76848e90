#include "game/market/MarketMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/WorldRoot.h"
#include "game/market/CounterControl.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/MarketControl.h"
#include "game/ui/BattleWindow.h"

#include "engine/core/Random.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace game {

namespace {

bool ValidKind(int bh) {
    return bh >= 1 && bh <= MarketMgr::KindCount;
}

} // namespace

void MarketMgr::ShelfIni::AddRoot(DisplayGoodsRoot* root, engine::GameObject* pos,
                                  DisplayGoodsControl* control) {
    ShelfSum.push_back(root);
    CustomerPos.push_back(pos);
    displayGoodsControls.push_back(control);
}

int MarketMgr::ShelfPrice(int kind, int bought) {
    // A kind opens with its first shelf priced 500 for every kind before it (kind 1's is
    // free); each further shelf costs 50 x kind x shelves bought + 30.
    if (bought <= 0)
        return 500 * (kind - 1);
    return 50 * kind * bought + 30;
}

int MarketMgr::CounterPrice(int lv) {
    return lv <= 0 ? 0 : SecondCounterPrice * lv;
}

bool MarketMgr::Init() {
    EnsureRoot(MarketF, "MarketF");
    ObjectPool& pool = ObjectPool::Instance();
    Market = pool.Get("Market", "commodity", MarketF, false);
    CheckOut = pool.Get("Market", "checkOut", MarketF, false);
    if (!Market || !CheckOut) {
        engine::Log::Error("MarketMgr: template Market/commodity or Market/checkOut is missing");
        return false;
    }
    marketControl = Market->GetComponent<MarketControl>();
    counterControl = CheckOut->GetComponent<CounterControl>();
    displayGoodsControls.clear();
    for (auto& group : Market->children())
        for (auto& shelf : group->children())
            if (auto* control = shelf->GetComponent<DisplayGoodsControl>())
                displayGoodsControls.push_back(control);

    // A damaged count never shows more shelves than a kind has, and a damaged price never
    // asks less than the shelf costs.
    nowShelfs.clear();
    for (int k = 1; k <= KindCount; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        numKeys_[i] = LocalSave::NumberedKey(CHOCOLATENUM, k);
        moneyKeys_[i] = LocalSave::NumberedKey(CHOCOLATEMONEY, k);
        m_chocolateNum[i] = LocalSave::GetLevel(numKeys_[i], -1, ShelfMax[i], -1);
        m_chocolateMoney[i] =
            m_chocolateNum[i] < 0
                ? LocalSave::GetCount(moneyKeys_[i], ShelfPrice(k, 0), 0)
                : LocalSave::GetOwed(moneyKeys_[i], ShelfPrice(k, m_chocolateNum[i]));
        ShelfIni ini(Market->Find(std::to_string(k)));
        if (ini.nowShelf) {
            for (auto& shelf : ini.nowShelf->children()) {
                engine::GameObject* stack = shelf->Find("chocolateRoot");
                ini.AddRoot(stack ? stack->GetComponent<DisplayGoodsRoot>() : nullptr,
                            shelf->Find("CustomerPos"), shelf->GetComponent<DisplayGoodsControl>());
            }
        }
        nowShelfs.push_back(std::move(ini));
    }
    m_counterLv = LocalSave::GetLevel(COUNTERLV, -1, CounterLvMax, -1);
    m_counterMoney = LocalSave::GetOwed(COUNTERMONEY, CounterPrice(m_counterLv));
    MendContradictions();
    return true;
}

void MarketMgr::MendContradictions() {
    // Each key can be in range while the keys together say what no game can reach: a kind with
    // a bought shelf whose next kind never opened, an open market without the first counter's
    // pad. Left so, the player could never buy on; the store is read as the state the
    // progression would have reached and kept so.
    for (int k = 1; k < KindCount; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        if (m_chocolateNum[i] < 1 || m_chocolateNum[i + 1] >= 0)
            continue;
        engine::Log::Warning("stored \"" + numKeys_[i + 1] + "\" -1 contradicts \"" + numKeys_[i] +
                             "\" " + std::to_string(m_chocolateNum[i]) + ", opening kind " +
                             std::to_string(k + 1));
        m_chocolateNum[i + 1] = 0;
        SaveNum(k, 0);
        ChangeChocolateMoney(k, ShelfPrice(k + 1, 0));
    }
    if (m_chocolateNum[0] >= 0 && m_counterLv < 0) {
        engine::Log::Warning("stored \"" + std::string(COUNTERLV) +
                             "\" -1 contradicts an open market, showing the first counter's pad");
        m_counterLv = 0;
        LocalSave::SetInt(COUNTERLV, 0);
        SetcounterMoney(CounterPrice(0));
    }
}

void MarketMgr::SaveNum(int index, int value) {
    LocalSave::SetInt(numKeys_[static_cast<size_t>(index)], value);
}

void MarketMgr::SetchocolateNum(std::array<int, KindCount> value) {
    for (int k = 1; k <= KindCount; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        const int v = value[i];
        if (v > ShelfMax[i])
            return; // refused: nothing of this array is kept
        if (v == m_chocolateNum[i])
            continue;
        if (k == 1 && v == 0) {
            // Kind 1 opens with a free first shelf, and the first counter's pad appears.
            ChangeChocolateMoney(0, 0);
            SaveNum(0, 0);
            m_chocolateNum = value;
            SetcounterLv(m_counterLv + 1);
            ReSetCounterView();
            return;
        }
        if (k < KindCount && v == 1) {
            // A kind's first shelf opens the next kind.
            ChangeChocolateMoney(k - 1, ShelfPrice(k, 1));
            value[i + 1] = 0;
            ChangeChocolateMoney(k, ShelfPrice(k + 1, 0));
            SaveNum(k - 1, 1);
            SaveNum(k, 0);
            m_chocolateNum = value;
            ReSetCounterView();
            return;
        }
        ChangeChocolateMoney(k - 1, ShelfPrice(k, v));
        SaveNum(k - 1, v);
    }
    ReSetCounterView();
    m_chocolateNum = value;
}

void MarketMgr::SetchocolateMoney(const std::array<int, KindCount>& value) {
    for (size_t i = 0; i < value.size(); ++i)
        if (value[i] != m_chocolateMoney[i])
            LocalSave::SetInt(moneyKeys_[i], value[i]);
    m_chocolateMoney = value;
}

void MarketMgr::SetcounterLv(int value) {
    if (value > CounterLvMax)
        return;
    if (value != m_counterLv) {
        if (m_counterLv < 0) {
            SetcounterMoney(0);
        } else {
            // A counter bought: the next one is priced, and one more seller may be hired.
            SetcounterMoney(CounterPrice(value));
            if (BattleWindow* hud = BattleWindow::Instance()) {
                hud->SetLockSellerNum(hud->LockSellerNum() + 1);
                hud->ReSetEmployUI();
            } else {
                // Without the HUD the count is kept for it to read when it opens.
                LocalSave::SetInt(BattleWindow::LOCKSELLERNUM,
                                  LocalSave::GetInt(BattleWindow::LOCKSELLERNUM, 0) + 1);
            }
        }
    }
    m_counterLv = value;
    LocalSave::SetInt(COUNTERLV, value);
}

void MarketMgr::SetcounterMoney(int value) {
    m_counterMoney = value;
    LocalSave::SetInt(COUNTERMONEY, value);
}

void MarketMgr::ChangeChocolateNum(int bh, int value) {
    if (bh >= 0 && bh < KindCount) {
        std::array<int, KindCount> next = m_chocolateNum;
        next[static_cast<size_t>(bh)] = value;
        SetchocolateNum(next);
    }
    if (marketControl)
        marketControl->SetView();
    // The counters count bought shelves by their conditions, which only the shelf refresh has
    // brought up to date: the second counter's pad shows with the sixth shelf.
    ReSetCounterView();
}

void MarketMgr::ChangeChocolateMoney(int bh, int value) {
    if (bh < 0 || bh >= KindCount)
        return;
    std::array<int, KindCount> next = m_chocolateMoney;
    next[static_cast<size_t>(bh)] = value;
    SetchocolateMoney(next);
}

void MarketMgr::ReSetCounterView() {
    if (counterControl)
        counterControl->SetView();
}

bool MarketMgr::FirstDisplayNum() const {
    if (displayGoodsControls.empty() || !displayGoodsControls.front())
        return false;
    const DisplayGoodsRoot* stack = displayGoodsControls.front()->displayGoodsRoot;
    return stack && stack->nowNum > 0;
}

int MarketMgr::ReturnDisplayChocolateNum() const {
    int n = 0;
    for (const DisplayGoodsControl* shelf : displayGoodsControls)
        n += shelf && shelf->displayGoodsCondition == DisplayGoodsCondition::UnLock;
    return n;
}

int MarketMgr::DisplayChocolateNeedNum() const {
    constexpr int None = 1000; // a kind with no bought shelf
    struct Stock {
        int kind;
        int num;
    };
    std::array<Stock, KindCount> stock{};
    for (int k = 1; k <= KindCount; ++k) {
        const size_t i = static_cast<size_t>(k - 1);
        int sum = None;
        if (m_chocolateNum[i] > 0 && i < nowShelfs.size()) {
            sum = 0;
            const ShelfIni& ini = nowShelfs[i];
            for (size_t j = 0; j < ini.displayGoodsControls.size(); ++j) {
                const DisplayGoodsControl* shelf = ini.displayGoodsControls[j];
                if (shelf && shelf->displayGoodsCondition == DisplayGoodsCondition::UnLock &&
                    ini.ShelfSum[j])
                    sum += ini.ShelfSum[j]->nowTureNum;
            }
        }
        stock[i] = {k, sum};
    }
    // Ascending by stock; equal stocks keep kind order.
    for (int pass = 0; pass < KindCount - 1; ++pass)
        for (size_t j = 0; j + 1 < stock.size(); ++j)
            if (stock[j].num > stock[j + 1].num)
                std::swap(stock[j], stock[j + 1]);
    if (stock.front().num == None)
        return -1;
    if (stock.back().num == 0)
        return 1;
    for (size_t j = stock.size() - 1; j >= 1; --j)
        if (stock[j].num != None)
            return stock[j].kind;
    return -1; // only one kind has shelves: the customer manager asks for kind 1
}

template <class Pred>
engine::GameObject* MarketMgr::RandomStandPoint(int bh, Pred candidate) const {
    if (!ValidKind(bh) || static_cast<size_t>(bh - 1) >= nowShelfs.size())
        return nullptr;
    const ShelfIni& ini = nowShelfs[static_cast<size_t>(bh - 1)];
    int count = 0;
    for (size_t j = 0; j < ini.displayGoodsControls.size(); ++j)
        count += ini.displayGoodsControls[j] && ini.ShelfSum[j] &&
                 candidate(*ini.displayGoodsControls[j], *ini.ShelfSum[j]);
    if (count == 0)
        return nullptr;
    int pick = engine::Random::Range(0, count);
    for (size_t j = 0; j < ini.displayGoodsControls.size(); ++j) {
        if (!ini.displayGoodsControls[j] || !ini.ShelfSum[j] ||
            !candidate(*ini.displayGoodsControls[j], *ini.ShelfSum[j]))
            continue;
        if (pick-- == 0)
            return ini.CustomerPos[j];
    }
    return nullptr;
}

engine::GameObject* MarketMgr::GetChocolateBh2GoodsPos(int bh) const {
    return RandomStandPoint(bh, [](const DisplayGoodsControl&, const DisplayGoodsRoot& stack) {
        return stack.nowNum > 0;
    });
}

engine::GameObject* MarketMgr::GetChocolateBh2GoodsPosNull(int bh) const {
    return RandomStandPoint(bh, [](const DisplayGoodsControl& shelf, const DisplayGoodsRoot&) {
        return shelf.displayGoodsCondition == DisplayGoodsCondition::UnLock;
    });
}

engine::GameObject* MarketMgr::GetDisplayPos(int bh) const {
    // Only a bought shelf can take a porter's load: the stack of one that is not shown has no
    // volume to unload into.
    return RandomStandPoint(bh, [](const DisplayGoodsControl& shelf,
                                   const DisplayGoodsRoot& stack) {
        return shelf.displayGoodsCondition == DisplayGoodsCondition::UnLock && !stack.JudgeMax();
    });
}

engine::GameObject* MarketMgr::GetDisplayZero(int bh) const {
    auto firstShelf = [this](size_t i) -> engine::GameObject* {
        if (i >= nowShelfs.size() || nowShelfs[i].displayGoodsControls.empty() ||
            !nowShelfs[i].displayGoodsControls.front())
            return nullptr;
        return nowShelfs[i].displayGoodsControls.front()->gameObject();
    };
    for (int i = std::min(bh, KindCount) - 1; i >= 1; --i)
        if (m_chocolateNum[static_cast<size_t>(i)] != -1)
            return firstShelf(static_cast<size_t>(i));
    return firstShelf(0);
}

engine::GameObject* MarketMgr::GetChechOutPos(CustomerControl* customerControl) const {
    if (m_counterLv <= 0 || !counterControl)
        return nullptr;
    return counterControl->GetCustomerPos(customerControl);
}

void MarketMgr::ForgetCustomer(const CustomerControl* customer) {
    for (const ShelfIni& ini : nowShelfs)
        for (DisplayGoodsRoot* stack : ini.ShelfSum)
            if (stack)
                stack->Forget(customer);
    if (counterControl)
        counterControl->Forget(customer);
}

void MarketMgr::Dump(nlohmann::json& out) const {
    out["root"] = MarketF ? MarketF->Path() : "";
    out["chocolateNum"] = m_chocolateNum;
    out["chocolateMoney"] = m_chocolateMoney;
    out["counterLv"] = m_counterLv;
    out["counterMoney"] = m_counterMoney;
    out["shelvesBought"] = ReturnDisplayChocolateNum();
    int stocked = 0;
    for (const ShelfIni& ini : nowShelfs)
        for (const DisplayGoodsRoot* stack : ini.ShelfSum)
            stocked += stack ? stack->nowNum : 0;
    out["chocolateOnShelves"] = stocked;
}

} // namespace game
