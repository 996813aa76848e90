/*
 * Runs a bought checkout counter. Contacts from the work zone decide who is waiting and whether
 * anyone is working; a repeating tick then arms the checkout, and Update advances a timer that
 * ends in a payment from the front customer. The upgrade pad reports back through callbacks that
 * redraw the panel, and its level sets the price rate used for payments. Start has to run first,
 * because it binds the queue, the earnings account and the pad that the other steps use.
 */
#include "game/market/CounterUnLockTrigger.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundMgr.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/RecycleFx.h"
#include "game/harvest/PadLook.h"
#include "game/market/CounterControl.h"
#include "game/market/CustomerControl.h"
#include "game/market/IncomeNumControl.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/EmploySellerControl.h"
#include "game/workers/SellerControl.h"

#include "engine/anim/Animator.h"
#include "engine/assets/JsonValues.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Names the repeating call, so the string that starts it and the one that cancels it must stay the
// same.
const std::string kToUp = "ToUp";
const std::string kFolderFx = "Fx";
const std::string kLevelUp = "levelUp";
const std::string kFolderMarket = "Market";
const std::string kIncome = "incomeNum";

// Gives null when either the object or its component is absent, so users of these parts test for
// null first.
template <class T> T* At(engine::GameObject* root, const char* path) {
    engine::GameObject* go = root->Find(path);
    return go ? go->GetComponent<T>() : nullptr;
}

} // namespace

void CounterUnLockTrigger::FindParts() {
    if (found_)
        return;
    // Set before the lookups, so they run once even if some parts are absent; children added later
    // are not picked up.
    found_ = true;
    engine::GameObject* go = gameObject();
    ani = go->parent() ? go->parent()->GetComponent<engine::Animator>() : nullptr;
    percent = go->Find("percent");
    fill = At<engine::Image>(go, "percent/BG/fill");
    InCome = go->Find("InCome");
    CustomerPos = go->Find("CustomerPos");
    UIRoot = go->Find("UIRoot");
    moneyText = At<engine::Text>(go, "UIRoot/upgradeUI/bg/base/num");
    moneyImage = At<engine::Image>(go, "UIRoot/upgradeUI/bg/base/percent");
    LvText = At<engine::Text>(go, "UIRoot/upgradeUI/bg/level");
    speedText = At<engine::Text>(go, "UIRoot/upgradeUI/bg/speed");
    maxUI = go->Find("UIRoot/upgradeUI/bg/Max");
    lvSum.clear();
    // ReSetUI compares a model's index here with the level, so lv1 to lv5 must exist without a
    // gap: a skipped one would shift those after it down by one.
    for (int lv = 1; lv <= 5; ++lv)
        if (engine::GameObject* model = go->Find("model/lv" + std::to_string(lv)))
            lvSum.push_back(model);
}

void CounterUnLockTrigger::Start() {
    FindParts();
    if (percent)
        percent->SetActive(false);
    if (fill)
        fill->fillAmount = 0.0f;
    if (maxUI)
        maxUI->SetActive(false);
    if (UIRoot)
        UIRoot->SetActive(false);
    counterControl = MarketMgr::Instance().counterControl;
    // Keeps the address of the ledger's account, which must therefore stay in place while the
    // counter lives. GetMoney uses it unchecked, relying on counterControl being set only here,
    // just before it.
    takings_ = &CurrencyMgr::Instance().ledger.Earning(LocalSave::NumberedKey("counter", bh));

    UnlockPad::Settings s;
    s.kind = PadKind::WholeBalance;
    s.upgrade = true;
    // The keys carry bh, so each counter number keeps its own debt and level; bh must have its
    // final value before Start.
    s.owedKey = LocalSave::NumberedKey(COUNTEREMPLOYMONEY, bh);
    s.levelKey = LocalSave::NumberedKey(COUNTERMPLOYLV, bh);
    s.LvMoney = LvMoney;
    s.animator = ani;
    engine::GameObject* padGo = gameObject()->Find("upLv");
    engine::GameObject* tile = gameObject()->Find("upLv/Pad");
    s.look = tile ? tile->GetComponent<PadLook>() : nullptr;
    // The coins fly to the counter's desk, which the level makes grander.
    engine::GameObject* counter = gameObject()->parent();
    s.coinTarget = UnlockPad::CoinsTo(counter ? counter->Find("MoneyEndPos") : nullptr,
                                      padGo ? padGo : gameObject());
    s.onOwedChanged = [this](int) { ReSetUI(); };
    s.onLevelUp = [this](int) { AddFxLvTrue(); };
    // The pad must be set up before the ReSetUI below, which reads its level, debt and price.
    pad.Init(this, std::move(s));
    RegisterWithSeller();
    ReSetUI();
}

// Links both ways: the seller's station learns which counter it serves, and the counter takes over
// the level already hired. Without a HUD, or with bh outside its list, the counter simply has no
// seller.
void CounterUnLockTrigger::RegisterWithSeller() {
    BattleWindow* hud = BattleWindow::Instance();
    if (!hud || bh < 0 || static_cast<size_t>(bh) >= hud->employSellerControls.size())
        return;
    EmploySellerControl* station = hud->employSellerControls[static_cast<size_t>(bh)].get();
    if (!station)
        return;
    station->counterUnLockTrigger = this;
    SetSellerLevel(station->SellerEmployLv());
}

void CounterUnLockTrigger::Update() {
    pad.Update();
    const bool working = counterUnLockCondition == CounterUnLockCondition::Working;
    // Progress needs both a tick that has armed canUp and a worker present. Reaching maxtime
    // restarts the timer even if GetMoney served nobody.
    if (canUp && working) {
        if (nowtime < maxtime) {
            nowtime += speed * engine::Time::deltaTime();
        } else {
            GetMoney();
            nowtime = 0.0f;
        }
        ReSetUIfill();
    } else {
        // Work paused: the progress keeps its value and goes on when work resumes.
        if (percent && percent->activeSelf())
            percent->SetActive(false);
        // Clearing the flag means a returning worker waits for the next ToUp tick, up to a quarter
        // of a second, before progress resumes.
        canUp = false;
    }
}

void CounterUnLockTrigger::ReSetUIfill() {
    if (!fill)
        return;
    // The last step can carry nowtime past maxtime, hence the clamp; a maxtime of zero shows an
    // empty bar instead of dividing by zero.
    fill->fillAmount = maxtime > 0.0f ? std::clamp(nowtime / maxtime, 0.0f, 1.0f) : 0.0f;
}

void CounterUnLockTrigger::ToUp() {
    if (counterUnLockCondition != CounterUnLockCondition::Working)
        return;
    if (percent)
        percent->SetActive(true);
    canUp = true;
}

void CounterUnLockTrigger::GetMoney() {
    if (!counterControl)
        return;
    // The queue decides who is next, while CustomerSum only tells who has physically arrived, so
    // both must agree before anyone pays.
    CustomerControl* front = counterControl->GetTop(bh);
    if (!front || std::find(CustomerSum.begin(), CustomerSum.end(), front) == CustomerSum.end())
        return; // the front customer is not at the counter yet: nobody is served this time
    CustomerControl* served = counterControl->RemoveCustomerPos(bh);
    if (served) {
        served->GoHome();
        // Rounds down to whole gold: at rate 1.5 a purchase of 5 pays 7.
        const int payment = static_cast<int>(std::floor(priceRate * served->GiveMoneyNum));
        CurrencyMgr::Instance().Earn(payment, *takings_);
        SoundMgr::PlayAt(Sfx::CustomerPays, transform().position());
        onceAddMoney = true;
        ++servedCount;
        if (InCome)
            if (engine::GameObject* shown =
                    ObjectPool::Instance().Get(kFolderMarket, kIncome, InCome, true))
                if (auto* income = shown->GetComponent<IncomeNumControl>())
                    income->OnStart(payment);
    }
    // OnTriggerExitwork drops only customers still in the Counter state, so a served one is taken
    // off the list here. If it was the last, this also stops the checkout.
    Forget(front);
}

// Unlike a missing worker, an empty zone discards the progress, so the next customer starts from
// zero.
void CounterUnLockTrigger::StopCheckout() {
    CancelInvoke(kToUp);
    if (percent)
        percent->SetActive(false);
    nowtime = 0.0f;
    canUp = false;
    ReSetUIfill();
}

// Unknown customers are ignored, so a second call for the same one does no harm.
void CounterUnLockTrigger::Forget(const CustomerControl* customer) {
    auto it = std::find(CustomerSum.begin(), CustomerSum.end(), customer);
    if (it == CustomerSum.end())
        return;
    CustomerSum.erase(it);
    if (CustomerSum.empty())
        StopCheckout();
}

// The player and the seller each count at most once, guarded by their flags, so num runs from 0 to
// 2. A second worker does not speed up the service.
void CounterUnLockTrigger::SetWorkers(int n) {
    num = std::max(n, 0);
    counterUnLockCondition =
        num > 0 ? CounterUnLockCondition::Working : CounterUnLockCondition::None;
}

void CounterUnLockTrigger::SetSellerLevel(int level) {
    if (level <= 0)
        return;
    CountSeller();
    // Level 1 keeps the loaded speed. Level 2 gives 1.8, so a five-second checkout takes about 2.8
    // seconds.
    if (level >= 2)
        speed = 1.0f + 0.4f * static_cast<float>(level);
}

// Reached both from a hired level and from the seller entering the zone; the flag makes whichever
// comes first the only one that counts.
void CounterUnLockTrigger::CountSeller() {
    if (sellerIn_)
        return;
    // A seller never leaves its counter once hired.
    sellerIn_ = true;
    SetWorkers(num + 1);
}

void CounterUnLockTrigger::OnTriggerEnterwork(engine::Collider* other) {
    // Of the workers only a seller works the counter: a farmer or porter crossing the zone
    // does not.
    if (other && other->gameObject()->layer == SellerLayer &&
        other->gameObject()->GetComponent<SellerControl>()) {
        CountSeller();
        return;
    }
    if (UnlockPad::IsPlayer(other)) {
        // The player counts once, however often its body drops out of the zone and comes back.
        if (!playerIn_) {
            playerIn_ = true;
            SetWorkers(num + 1);
        }
        return;
    }
    CustomerControl* customer = CustomerControl::Of(other);
    if (!customer || customer->customerSearchCdt != CustomerSearchCdt::Counter ||
        std::find(CustomerSum.begin(), CustomerSum.end(), customer) != CustomerSum.end())
        return;
    CustomerSum.push_back(customer);
    // Only the first arrival starts the tick, matching the cancel when the list empties; starting
    // it for each customer would stack repeating calls.
    if (CustomerSum.size() == 1)
        InvokeRepeating(kToUp, TickSeconds, TickSeconds, [this] { ToUp(); });
}

// A seller's exit is deliberately not handled, which keeps its place in num.
void CounterUnLockTrigger::OnTriggerExitwork(engine::Collider* other) {
    if (UnlockPad::IsPlayer(other)) {
        if (playerIn_) {
            playerIn_ = false;
            SetWorkers(num - 1);
        }
        return;
    }
    CustomerControl* customer = CustomerControl::Of(other);
    if (customer && customer->customerSearchCdt == CustomerSearchCdt::Counter)
        Forget(customer);
}

void CounterUnLockTrigger::OnTriggerEnterupLv(engine::Collider* other) {
    if (!UnlockPad::IsPlayer(other))
        return;
    if (UIRoot)
        UIRoot->SetActive(true);
    pad.OnPlayerEnter();
}

void CounterUnLockTrigger::OnTriggerExitupLv(engine::Collider* other) {
    if (!UnlockPad::IsPlayer(other))
        return;
    pad.OnPlayerExit();
    if (UIRoot)
        UIRoot->SetActive(false);
}

void CounterUnLockTrigger::AddFxLvTrue() {
    engine::GameObject* fx = ObjectPool::Instance().Get(kFolderFx, kLevelUp, gameObject(), false);
    if (!fx)
        return;
    // Set on each use, so no placement from an earlier use of the pooled effect carries over.
    fx->transform().SetLocalPosition({0, 0, 0});
    fx->transform().SetLocalScale(glm::vec3(5.0f));
    if (auto* recycle = fx->GetComponent<RecycleFx>())
        recycle->OnceDemo(2.0f);
}

void CounterUnLockTrigger::ReSetUI() {
    FindParts();
    const int level = pad.level;
    const int owed = pad.owed;
    const int full = pad.moneyMax;
    UnlockPad::CountLabel(moneyText, owed);
    if (moneyImage) {
        engine::Image* image = moneyImage;
        // The bar shows the share already paid: with 120 owed of 300 it goes to 0.6. A price of
        // zero counts as fully paid.
        const float target =
            full > 0 ? static_cast<float>(full - owed) / static_cast<float>(full) : 1.0f;
        // The debt can change again while the bar is still moving, and two running tweens would
        // pull it to different targets.
        engine::KillTweensOf(image);
        engine::DOFloat([image] { return image->fillAmount; },
                        [image](float f) { image->fillAmount = f; }, target,
                        UnlockPad::CountSeconds)
            ->SetTarget(image)
            ->SetLink(image->gameObject());
    }
    // Levels count from 0 inside and from 1 on screen.
    if (LvText)
        LvText->text = "lv " + std::to_string(level + 1);
    for (size_t i = 0; i < lvSum.size(); ++i)
        lvSum[i]->SetActive(static_cast<int>(i) == level);
    // Each level adds half the base price: level 1 gives 1.5 and level 4 gives 3.0, shown as 300%.
    priceRate = level == 0 ? 1.0f : 1.0f + 0.5f * static_cast<float>(level);
    if (speedText)
        speedText->text =
            level == 0 ? "Price:\n100%"
                       : "Price:\n" + std::to_string(static_cast<int>(priceRate * 100.0f)) + "%";
    if (maxUI)
        maxUI->SetActive(pad.endLv);
}

void CounterUnLockTrigger::Load(const nlohmann::json& v) {
    // The line, kind or counter it stands for: there are five lines and kinds, fewer counters.
    bh = engine::ReadWhole(v, "bh", bh, 0, 5);
    speed = engine::ReadNumber(v, "speed", speed, 0.0f, 100.0f);
    // Zero is accepted, and then Update tries to serve on every frame in which the checkout is
    // armed.
    maxtime = engine::ReadNumber(v, "maxtime", maxtime, 0.0f, 3600.0f); // seconds
}

// Load reads back only bh and speed of these keys; the others report the running state.
void CounterUnLockTrigger::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["counterUnLockCondition"] =
        counterUnLockCondition == CounterUnLockCondition::Working ? "Working" : "None";
    out["num"] = num;
    out["customers"] = CustomerSum.size();
    out["nowtime"] = nowtime;
    out["speed"] = speed;
    out["canUp"] = canUp;
    out["CountEmployLv"] = pad.level;
    out["CountEmployMoney"] = pad.owed;
    out["priceRate"] = priceRate;
    out["endLv"] = pad.endLv;
    out["onceAddMoney"] = onceAddMoney;
    out["servedCount"] = servedCount;
    out["onUpgradePad"] = pad.onPad();
}

} // namespace game
