/*
 * Charges a player standing on a pad in repeated ticks until nothing is owed, then runs the
 * purchase. Init comes first, since it sets the owner that schedules the ticks and the ledger
 * account they pay into. Entering starts the schedule at once for a single purchase, while an
 * upgrade pad only raises flags that a later Update turns into ticks; leaving cancels both. A
 * payment takes gold from the wallet, then goes through SetOwed, which stores the amount, updates
 * the tile and tells the owner. The payment that clears the debt stops the ticks before Completed.
 */
#include "game/harvest/UnlockPad.h"

#include "game/core/LocalSave.h"
#include "game/core/SoundMgr.h"
#include "game/core/Vibration.h"
#include "game/currency/CurrencyMgr.h"
#include "game/harvest/PadLook.h"
#include "game/world/PlayerMgr.h"

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

namespace game {

namespace {

constexpr int PlayerLayer = 3;
const std::string PlayerTag = "Player";

// The whole text has to be a number: "12" gives 12, while "", "MAX" or "12a" give the fallback.
// The label must not be null.
int ParseLabel(const engine::Text* label, int fallback) {
    const std::string& s = label->text;
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() ? v : fallback;
}

} // namespace

void UnlockPad::Init(engine::Component* owner, Settings settings) {
    owner_ = owner;
    settings_ = std::move(settings);
    // The account name is the one in the settings, else the owner's type name, else "pad", so a
    // null owner still gets an account.
    ledger_ = &CurrencyMgr::Instance().ledger.Spending(!settings_.ledgerName.empty()
                                                           ? settings_.ledgerName
                                                       : owner ? owner->TypeName()
                                                               : std::string("pad"));
    onPad_ = false;
    done_ = false;
    OnceTrigger = false;
    isDecreaseBgPrecent = true;
    OnceMoney = 0;
    look_ = settings_.look;
    if (!look_ && settings_.label && settings_.label->gameObject()->parent())
        look_ = settings_.label->gameObject()->parent()->GetComponent<PadLook>();
    if (settings_.upgrade) {
        // Order matters here: the level picks the price, the price bounds the owed amount, and
        // RefreshPanel at the end reads all three together with endLv. A level past the end of
        // LvMoney costs 0.
        level =
            settings_.levelKey.empty() ? 0 : LocalSave::GetLevel(settings_.levelKey, 0, MaxLv, 0);
        moneyMax =
            level < static_cast<int>(settings_.LvMoney.size()) ? settings_.LvMoney[level] : 0;
        owed = ReadOwed(moneyMax, moneyMax);
        endLv = level == MaxLv;
        if (settings_.panel)
            settings_.panel->SetActive(false);
        RefreshPanel(false);
    } else if (settings_.kind != PadKind::Free) {
        owed = ReadOwed(settings_.price, settings_.price);
        SetLabel(settings_.label, owed);
    }
    if (look_)
        look_->SetPaid(PaidFraction(), false);
}

float UnlockPad::PaidFraction() const {
    if (settings_.kind == PadKind::Free)
        return done_ ? 1.0f : 0.0f;
    if (endLv)
        return 1.0f;
    // With a price of 40 left from a fullPrice of 100 and 40 still owed, the result is 0.6. The
    // larger of the two is used, so a fullPrice below the price cannot push the start under zero.
    const int price = settings_.upgrade         ? moneyMax
                      : settings_.fullPrice > 0 ? std::max(settings_.fullPrice, settings_.price)
                                                : settings_.price;
    if (price <= 0)
        return 1.0f;
    return std::clamp(static_cast<float>(price - owed) / static_cast<float>(price), 0.0f, 1.0f);
}

int UnlockPad::ReadOwed(int fallback, int max) {
    // A damaged amount reads as the full price: stepping on must never pay the player, nor
    // charge more than the purchase costs.
    return settings_.owedKey.empty() ? fallback : LocalSave::GetOwed(settings_.owedKey, max);
}

bool UnlockPad::IsPlayer(const engine::Collider* other) {
    if (!other || !other->gameObject())
        return false;
    const engine::GameObject* go = other->gameObject();
    return go->layer == PlayerLayer && go->tag == PlayerTag;
}

void UnlockPad::OnTriggerEnter(engine::Collider* other) {
    if (IsPlayer(other))
        OnPlayerEnter();
}

void UnlockPad::OnTriggerExit(engine::Collider* other) {
    if (IsPlayer(other))
        OnPlayerExit();
}

void UnlockPad::OnPlayerEnter() {
    // A second enter without an exit in between must not start a second schedule.
    if (onPad_ || !owner_)
        return;
    onPad_ = true;
    if (look_ && !done_ && !endLv)
        look_->Pulse();
    if (settings_.kind == PadKind::Free) {
        // A single delayed call under the same name as the ticks, so StopTicks on exit cancels it
        // too.
        if (!done_)
            owner_->Invoke(TickName, settings_.firstTick, [this] { FreeCall(); });
        return;
    }
    if (settings_.upgrade) {
        if (settings_.panel)
            settings_.panel->SetActive(true);
        // Charging waits for Update, which needs both flags in this state.
        isDecreaseBgPrecent = false;
        OnceTrigger = true;
        return;
    }
    if (!done_)
        StartTicks();
}

void UnlockPad::OnPlayerExit() {
    if (!onPad_)
        return;
    onPad_ = false;
    StopTicks();
    // The growing chunk belongs to one visit; StartTicks works out a new one from what is owed
    // then.
    if (settings_.kind == PadKind::Chunked)
        OnceMoney = 0;
    if (settings_.upgrade) {
        isDecreaseBgPrecent = true;
        OnceTrigger = false;
        if (settings_.panel)
            settings_.panel->SetActive(false);
    }
}

void UnlockPad::Update() {
    if (!settings_.upgrade || isDecreaseBgPrecent || !OnceTrigger)
        return;
    // OnceTrigger is cleared below even at the top level, so one entry starts at most one
    // schedule. The level bought on a visit is therefore the only one: the ticks stop when it is
    // paid and the player has to step on again.
    if (!endLv)
        StartTicks();
    OnceTrigger = false;
}

bool UnlockPad::ticking() const {
    return owner_ && owner_->IsInvoking(TickName);
}

// Needs a non-null owner. Cancelling first keeps a single schedule under TickName, so a repeated
// start cannot double the charges.
void UnlockPad::StartTicks() {
    owner_->CancelInvoke(TickName);
    // The first chunk is a quarter, rounded down, and grows by one per tick: 100 owed is paid as
    // 25, 26, 27 and a last 22. Below 4 the quarter is 0, so 3 owed is paid as 0, 1 and 2.
    if (settings_.kind == PadKind::Chunked)
        OnceMoney = owed / 4;
    owner_->InvokeRepeating(TickName, settings_.firstTick, settings_.interval, [this] { Tick(); });
}

void UnlockPad::StopTicks() {
    if (owner_)
        owner_->CancelInvoke(TickName);
}

void UnlockPad::Tick() {
    // A pad that was never set up has nothing to sell.
    if (done_ || endLv || !ledger_)
        return;
    if (settings_.kind == PadKind::Chunked)
        ChunkedTick();
    else if (settings_.kind == PadKind::WholeBalance)
        WholeBalanceTick();
}

void UnlockPad::WholeBalanceTick() {
    // Nothing is taken while the player moves, but the schedule keeps running and pays on the
    // first tick after the player stops.
    if (PlayerMgr::Instance().playerMoveCondition == PlayerMoveCondition::Move)
        return;
    CurrencyMgr& wallet = CurrencyMgr::Instance();
    const int g = wallet.Gold();
    const int p = owed;
    // A wallet in debt has nothing to give; paying "all of it" would raise what is owed.
    if (g < 0)
        return;
    // An empty wallet changes nothing while something is still owed.
    if (g == 0 && p != 0)
        return;
    if (p != 0)
        CoinEffect();
    // With 30 gold and 100 owed, all 30 go and 70 stay owed; the schedule goes on, so gold earned
    // while standing here is taken by a later tick. With 120 gold and 70 owed, only 70 go.
    if (g < p) {
        wallet.Spend(g, *ledger_);
        SetOwed(p - g);
        if (settings_.upgrade)
            RefreshPanel(true);
        else
            CountLabel(settings_.label, owed);
        return;
    }
    wallet.Spend(p, *ledger_);
    // Both calls must precede Completed. On an upgrade pad it sets owed to the next level's price,
    // which a later SetOwed(0) would wipe and a running schedule would begin to charge.
    SetOwed(0);
    StopTicks();
    Completed();
}

// A chunk is paid whole or not at all, except for the last one: with 60 owed, a chunk of 26 and 20
// gold, nothing is spent and the ticks stop.
void UnlockPad::ChunkedTick() {
    CurrencyMgr& wallet = CurrencyMgr::Instance();
    const int c = OnceMoney;
    const int g = wallet.Gold();
    // The last chunk is only what is still owed: a wallet that covers the remainder finishes
    // the purchase even when it holds less than a whole chunk.
    if (owed < c && g >= owed) {
        wallet.Spend(owed, *ledger_);
        SetOwed(0);
        OnceMoney = 0;
        StopTicks();
        Completed();
        return;
    } else if (g < c) {
        // The player steps off and on again to try once more.
        StopTicks();
        OnceMoney = 0;
    } else {
        // A chunk of 0 comes from a debt below 4; this tick then spends nothing and only raises
        // the chunk to 1.
        if (c != 0)
            wallet.Spend(c, *ledger_);
        SetOwed(owed - c);
        if (c != 0) {
            CoinEffect();
            OnceMoney = c + 1;
        } else {
            OnceMoney = 1;
        }
        // A debt equal to the chunk misses the first branch, which needs it smaller, and is
        // finished here.
        if (owed <= 0) {
            StopTicks();
            OnceMoney = 0;
            Completed();
            return;
        }
    }
    // Reached only while the purchase is unfinished; the finishing paths return earlier and leave
    // the display to Completed.
    if (settings_.upgrade)
        RefreshPanel(false);
    else
        SetLabel(settings_.label, owed);
}

void UnlockPad::FreeCall() {
    // Checked again because the call comes after a delay.
    if (done_ || !onPad_)
        return;
    done_ = true;
    if (look_)
        look_->SetPaid(1.0f, true);
    SoundMgr::Play(Sfx::Purchase);
    Vibration::Play(Vibration::Pulse::Purchase);
    if (settings_.onComplete)
        settings_.onComplete();
}

void UnlockPad::Completed() {
    if (!settings_.upgrade) {
        // Bought: the pad stays inert, so standing on it again cannot buy the same thing twice.
        done_ = true;
        SoundMgr::Play(Sfx::Purchase);
        Vibration::Play(Vibration::Pulse::Purchase);
        if (settings_.kind == PadKind::Chunked)
            SetLabel(settings_.label, 0);
        else
            CountLabel(settings_.label, 0);
        // Runs last, after done_ and the label are set, so an owner may call Rearm from here
        // without its new price or sale state being overwritten.
        if (settings_.onComplete)
            settings_.onComplete();
        return;
    }
    if (settings_.animator)
        settings_.animator->SetTrigger("Up");
    SoundMgr::Play(Sfx::LevelUp);
    Vibration::Play(Vibration::Pulse::LevelUp);
    // The level goes up before onComplete, so the callback already sees the new level and its
    // price.
    SetLevel(level + 1);
    if (settings_.onComplete)
        settings_.onComplete();
}

// Stores first and notifies last, so a callback that reads the saved value finds the new one.
// PaidFraction uses owed, which is why it is assigned before the tile is updated.
void UnlockPad::SetOwed(int value) {
    owed = value;
    if (!settings_.owedKey.empty())
        LocalSave::SetInt(settings_.owedKey, value);
    if (look_)
        look_->SetPaid(PaidFraction(), true);
    if (settings_.onOwedChanged)
        settings_.onOwedChanged(value);
}

void UnlockPad::SetLevel(int v) {
    // A level outside 0 to MaxLv is ignored and changes nothing.
    if (v > MaxLv || v < 0)
        return;
    const int previous = level;
    level = v;
    if (!settings_.levelKey.empty())
        LocalSave::SetInt(settings_.levelKey, v);
    if (v == MaxLv) {
        endLv = true;
        StopTicks();
        if (settings_.kind == PadKind::Chunked)
            OnceMoney = 0;
    }
    // Only a rise sets a new debt; the same or a lower level leaves owed alone. moneyMax has to
    // change before SetOwed, which measures the fill against it: with LvMoney {50, 100, 200, 400},
    // reaching level 2 sets both to 200 and the fill to 0.
    if (v > previous) {
        moneyMax = v < static_cast<int>(settings_.LvMoney.size()) ? settings_.LvMoney[v] : 0;
        SetOwed(moneyMax);
        if (settings_.onLevelUp)
            settings_.onLevelUp(v);
    }
    RefreshPanel(false);
}

void UnlockPad::Rearm(int price) {
    settings_.price = std::max(price, 0);
    // Clearing fullPrice makes the new price the whole price, so the fill starts again from empty;
    // a price of 0 or less counts as fully paid.
    settings_.fullPrice = 0;
    done_ = false;
    SetOwed(settings_.price);
    SetLabel(settings_.label, owed);
    if (look_)
        look_->SetPaid(PaidFraction(), false);
}

// The owner's callback and the tile are served even when there is no panel. Panel nodes that are
// not found are skipped one by one.
void UnlockPad::RefreshPanel(bool tween) {
    if (settings_.onPanelRefresh)
        settings_.onPanelRefresh();
    ShowLevelOnTile(tween);
    engine::GameObject* panel = settings_.panel;
    if (!panel)
        return;
    auto* num = panel->Find("upgradeUI/bg/base/num");
    auto* percent = panel->Find("upgradeUI/bg/base/percent");
    auto* lv = panel->Find("upgradeUI/bg/level");
    auto* max = panel->Find("upgradeUI/bg/Max");
    engine::Text* numText = num ? num->GetComponent<engine::Text>() : nullptr;
    if (tween)
        CountLabel(numText, owed);
    else
        SetLabel(numText, owed);
    if (engine::Image* fill = percent ? percent->GetComponent<engine::Image>() : nullptr) {
        // With a moneyMax of 400 and 100 owed the bar stands at 0.75; a level without a price
        // shows a full bar.
        const float target =
            moneyMax > 0 ? static_cast<float>(moneyMax - owed) / static_cast<float>(moneyMax)
                         : 1.0f;
        // A fill still running from an earlier payment would overwrite the new value. SetTarget
        // below is what lets this call find it.
        engine::KillTweensOf(fill);
        if (tween)
            engine::DOFloat([fill] { return fill->fillAmount; },
                            [fill](float f) { fill->fillAmount = f; }, target, CountSeconds)
                ->SetTarget(fill)
                ->SetLink(fill->gameObject());
        else
            fill->fillAmount = target;
    }
    if (engine::Text* t = lv ? lv->GetComponent<engine::Text>() : nullptr)
        t->text = "lv " + std::to_string(level + settings_.levelLabelOffset);
    if (max)
        max->SetActive(endLv);
}

void UnlockPad::ShowLevelOnTile(bool tween) {
    // An upgrade pad's tile shows what the next level still asks, and says so once there is
    // none: the panel over it only shows while the player stands on the pad.
    engine::Text* price = look_ ? look_->label() : nullptr;
    if (!price)
        return;
    if (endLv) {
        // A count still running would write a number over the text.
        engine::KillTweensOf(price);
        price->text = MaxLabel;
    } else if (tween) {
        CountLabel(price, owed);
    } else {
        SetLabel(price, owed);
    }
    look_->SetPaid(PaidFraction(), tween);
}

void UnlockPad::Reprice(int owedNow, int wholePrice) {
    settings_.price = std::max(owedNow, 0);
    settings_.fullPrice = std::max(wholePrice, 0);
    // Assigned directly and not through SetOwed, so neither the save nor onOwedChanged is touched.
    // The label and done_ stay as they are.
    owed = settings_.price;
    if (look_)
        look_->SetPaid(PaidFraction(), false);
}

void UnlockPad::CoinEffect() {
    // The coins fly into what they buy: a pad's tile lies where the player stands, so coins
    // landing there would only drop at the player's feet.
    if (settings_.coinTarget)
        PlayerMgr::Instance().ShowDecreaseGold(settings_.coinTarget());
    else if (look_)
        PlayerMgr::Instance().ShowDecreaseGold(look_->Centre());
}

// The position is read at each call, so the coins follow an object that moves; the object must
// outlive the returned function. With neither object the function is empty, and CoinEffect falls
// back to the tile.
std::function<glm::vec3()> UnlockPad::CoinsTo(const engine::GameObject* station,
                                              const engine::GameObject* fallback) {
    const engine::GameObject* at = station ? station : fallback;
    if (!at)
        return {};
    return [at] { return at->transform().position(); };
}

void UnlockPad::CountLabel(engine::Text* label, int target) {
    if (!label)
        return;
    // A new count replaces one still running, so two counts never fight over the text. A label
    // that does not hold a whole number (never written yet) starts from the target.
    engine::KillTweensOf(label);
    engine::DOInt([label, target] { return ParseLabel(label, target); },
                  [label](int v) { label->text = std::to_string(v); }, target, CountSeconds)
        ->SetTarget(label)
        ->SetLink(label->gameObject());
}

void UnlockPad::SetLabel(engine::Text* label, int target) {
    if (!label)
        return;
    // Without this, a running count would replace the text on its next step.
    engine::KillTweensOf(label);
    label->text = std::to_string(target);
}

} // namespace game
