/*
 * Shows what was earned while away and counts the gold into the HUD as coins land. OnPreOpen takes
 * the sum from AwayMgr's credit and tells the HUD to hold it back as gold in flight; OnCollect
 * hides the card and FlyCoins shares the sum among the coins. Each landing coin takes its share
 * off that figure through CoinLanded, and the last one closes the window. OnClose clears whatever
 * is still held back.
 */
#include "game/ui/WelcomeBackWindow.h"

#include "game/boot/AwayMgr.h"
#include "game/core/SoundMgr.h"
#include "game/core/Util.h"
#include "game/services/AdsManager.h"
#include "game/ui/BattleWindow.h"

#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace game {

namespace {

constexpr float kButtonGap = 210.0f; // the two buttons' centres stand this far either side

void Show(engine::GameObject* go, bool shown) {
    if (go)
        go->SetActive(shown);
}

void SetText(engine::Text* t, const std::string& text) {
    if (t)
        t->text = text;
}

// The centre of `go`'s rectangle in the local frame of `frame`'s children: where a child of
// `frame` anchored in its middle stands to cover it.
glm::vec3 CentreIn(const engine::GameObject* go, const engine::GameObject* frame) {
    const auto* rect = go ? go->GetComponent<engine::RectTransform>() : nullptr;
    const auto* parent = frame ? frame->GetComponent<engine::RectTransform>() : nullptr;
    // Without both rectangles, or with a frame of no width, the answer is the frame's centre; the
    // width check also keeps the scale below from dividing by zero.
    if (!rect || !parent || parent->rectSize().x <= 0.0f)
        return glm::vec3(0.0f);
    const engine::UIRect r = rect->WorldRect();
    const engine::UIRect p = parent->WorldRect();
    // World units per local unit: a frame 1000 wide locally and 500 wide in the world gives 0.5,
    // so centres 100 apart in the world are 200 apart locally.
    const float scale = p.size().x / parent->rectSize().x;
    const glm::vec2 offset = ((r.min + r.max) - (p.min + p.max)) * 0.5f / scale;
    return {offset.x, offset.y, 0.0f};
}

} // namespace

// Only the largest units are kept: 3900 gives "1 h 05 min", 7200 gives "2 h", 119 gives "1 min"
// and 45 gives "45 s". A negative time counts as zero.
std::string WelcomeBackWindow::AwayText(int64_t seconds) {
    seconds = std::max<int64_t>(seconds, 0);
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds % 3600 / 60;
    if (hours > 0)
        return minutes > 0 ? fmt::format("{} h {:02} min", hours, minutes)
                           : fmt::format("{} h", hours);
    if (minutes > 0)
        return fmt::format("{} min", minutes);
    return fmt::format("{} s", seconds);
}

std::string WelcomeBackWindow::Thousands(int64_t n) {
    // Negated as unsigned, because the smallest int64_t has no positive counterpart and negating
    // it as signed would overflow.
    const std::string digits =
        fmt::format("{}", n < 0 ? -static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0)
        out.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come make whole groups of three: in 1234567
        // that is before the 2 and the 5. The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

void WelcomeBackWindow::InitCtrl() {
    engine::GameObject* go = gameObject();
    bg = go->Find("bg");
    card = go->Find("card");
    awayText = Util::GetChildControl<engine::Text>(go, "card/away");
    farmersText = Util::GetChildControl<engine::Text>(go, "card/farmers");
    portersText = Util::GetChildControl<engine::Text>(go, "card/porters");
    sellersText = Util::GetChildControl<engine::Text>(go, "card/sellers");
    goldText = Util::GetChildControl<engine::Text>(go, "card/gold/num");
    collectBtn = Util::GetChildControl<engine::Button>(go, "card/collect");
    doubleBtn = Util::GetChildControl<engine::Button>(go, "card/collectDouble");
    coins.clear();
    if (engine::GameObject* flight = go->Find("coins"))
        for (auto& coin : flight->children()) {
            coins.push_back(coin.get());
            coin->SetActive(false);
        }
    if (collectBtn)
        collectBtn->AddListener([this] { OnCollect(); });
    if (doubleBtn)
        doubleBtn->AddListener([this] { OnCollectDouble(); });
}

void WelcomeBackWindow::OnPreOpen() {
    // The window is kept between openings, so what the last one left behind is cleared first.
    collecting = false;
    askedForAdvert = false;
    coinsFlying = 0;
    const auto& credit = AwayMgr::Instance().credit();
    gold = credit ? credit->gold : 0;
    ShowCard();
    // The counter shows the gold once its coins arrive.
    if (BattleWindow* hud = BattleWindow::Instance())
        hud->SetGoldInFlight(gold);
}

void WelcomeBackWindow::ShowCard() {
    const auto& credit = AwayMgr::Instance().credit();
    // With no credit the card is filled from a default one, so the lines below need no check.
    const AwayCredit c = credit ? *credit : AwayCredit{};
    SetText(awayText, c.capped ? "You were away " + AwayText(c.away) + "\nThe business ran for " +
                                     AwayText(c.paid) + " of it"
                               : "You were away " + AwayText(c.away));
    SetText(farmersText, "Farmers delivered " + Thousands(c.cocoa) + " cocoa");
    SetText(portersText, "Porters shelved " + Thousands(c.chocolate) + " chocolate");
    SetText(sellersText, "Sellers served " + Thousands(c.customers) + " customers");
    SetText(goldText, fmt::format("+{}", Thousands(gold)));
    Show(bg, true);
    Show(card, true);
    PlaceButtons(false);
}

void WelcomeBackWindow::PlaceButtons(bool withDouble) {
    if (doubleBtn) {
        Show(doubleBtn->gameObject(), withDouble);
        Util::SetPosX(doubleBtn->transform(), kButtonGap);
    }
    // Alone, Collect stands in the middle; beside x2 it moves left by the same gap.
    if (collectBtn)
        Util::SetPosX(collectBtn->transform(), withDouble ? -kButtonGap : 0.0f);
}

void WelcomeBackWindow::Update() {
    if (!hasOpen || collecting)
        return;
    // The rewarded advert loads while the card is up; x2 is offered once the player could watch
    // it, and only before the gold was doubled.
    const auto& credit = AwayMgr::Instance().credit();
    AdsManager* ads = AdsManager::Instance();
    const bool offer = ads && ads->RewardedReady() && !askedForAdvert && credit && !credit->doubled;
    if (doubleBtn && doubleBtn->gameObject()->activeSelf() != offer)
        PlaceButtons(offer);
}

void WelcomeBackWindow::OnCollect() {
    if (collecting || !hasOpen)
        return;
    // Set before the coins fly, so a second tap is ignored and Update stops changing the buttons.
    collecting = true;
    Show(card, false);
    Show(bg, false);
    SoundMgr::Play(Sfx::Collect);
    FlyCoins();
}

void WelcomeBackWindow::OnCollectDouble() {
    AdsManager* ads = AdsManager::Instance();
    if (collecting || askedForAdvert || !ads)
        return;
    // The flag takes the call's result: a request that is turned down leaves it false, and Update
    // goes on offering x2.
    askedForAdvert = ads->ShowRewarded(
        [this] {
            // Paid only once the advert says it was watched to the end; closed early, the card
            // stays with plain Collect.
            if (!AwayMgr::Instance().Double())
                return;
            const int extra = AwayMgr::Instance().credit()->gold;
            // The card's gold and the HUD's gold in flight grow by the same amount before
            // OnCollect runs, because the coins share out the first and take those shares off the
            // second.
            gold += extra;
            SetText(goldText, fmt::format("+{}", Thousands(gold)));
            if (BattleWindow* hud = BattleWindow::Instance())
                hud->SetGoldInFlight(hud->goldInFlight + extra);
            OnCollect();
        },
        [this] {
            // Not watched to the end, or not shown at all: x2 is offered again once another loads.
            askedForAdvert = false;
        });
    if (askedForAdvert)
        PlaceButtons(false);
}

void WelcomeBackWindow::FlyCoins() {
    BattleWindow* hud = BattleWindow::Instance();
    engine::GameObject* target = hud && !hud->SourceObj.empty() ? hud->SourceObj[0] : nullptr;
    if (target)
        if (engine::GameObject* icon = target->Find("icon"))
            target = icon;
    engine::GameObject* flight = gameObject()->Find("coins");
    // With nothing to fly or nowhere to fly to, the whole sum lands at once; coinsFlying is still
    // 0, so CoinLanded closes the window.
    if (coins.empty() || !target || !flight) {
        CoinLanded(gold);
        return;
    }
    const glm::vec3 from = CentreIn(goldText ? goldText->gameObject() : nullptr, flight);
    const glm::vec3 to = CentreIn(target, flight);
    const int count = static_cast<int>(coins.size());
    coinsFlying = count;
    int handed = 0;
    for (int n = 0; n < count; ++n) {
        engine::GameObject* coin = coins[static_cast<size_t>(n)];
        // Each coin carries its share; the last one what is left, so the counter ends exact.
        const int share = n + 1 == count ? gold - handed : gold / count;
        // With 100 gold and 8 coins, seven carry 12 each and the last carries 16; with 3 gold,
        // seven carry 0 and the last carries 3.
        handed += share;
        // Starts the coins in a loose cluster: three columns 40 apart, two rows 30 apart.
        coin->transform().SetLocalPosition(from + glm::vec3(static_cast<float>(n % 3 - 1) * 40.0f,
                                                            static_cast<float>(n % 2) * 30.0f, 0));
        coin->SetActive(true);
        engine::DOLocalMove(coin->transform(), to, CoinFlight)
            ->SetDelay(CoinStagger * static_cast<float>(n))
            ->SetUpdate(true)
            ->OnComplete([this, coin, share] {
                coin->SetActive(false);
                CoinLanded(share);
            });
    }
}

void WelcomeBackWindow::CoinLanded(int share) {
    if (BattleWindow* hud = BattleWindow::Instance())
        hud->SetGoldInFlight(std::max(0, hud->goldInFlight - share));
    if (coinsFlying > 0)
        --coinsFlying;
    // True for the last coin, and for the single call FlyCoins makes when none fly.
    if (coinsFlying == 0) {
        SoundMgr::Play(Sfx::CoinTick);
        CloseWindow();
    }
}

void WelcomeBackWindow::OnClose() {
    // However it closed, the counter shows the whole wallet.
    if (BattleWindow* hud = BattleWindow::Instance())
        hud->SetGoldInFlight(0);
    for (engine::GameObject* coin : coins)
        coin->SetActive(false);
    BaseWindow::OnClose();
}

void WelcomeBackWindow::Dump(nlohmann::json& out) const {
    BaseWindow::Dump(out);
    out["gold"] = gold;
    out["collecting"] = collecting;
    out["coinsFlying"] = coinsFlying;
    out["doubleOffered"] = doubleBtn && doubleBtn->gameObject()->activeSelf();
}

} // namespace game
