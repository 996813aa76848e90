#pragma once

#include "game/ui/WindowMgr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Button;
class Text;
} // namespace engine

namespace game {

// Greets a player back from time away: how long they were gone, what each kind of worker did
// meanwhile and the gold the business earned, already in the wallet. "Collect" flies the coins
// to the HUD's gold counter, which counts them in as they land; "Collect x2", offered while a
// rewarded advert can be shown, pays the same gold again once the advert says it was watched.
class WelcomeBackWindow : public BaseWindow, public BaseWindowWrapper<WelcomeBackWindow> {
public:
    static constexpr float CoinFlight = 0.7f; // seconds from the card to the counter
    static constexpr float CoinStagger = 0.07f;

    engine::GameObject* card = nullptr;
    engine::GameObject* bg = nullptr;
    engine::Text* awayText = nullptr;
    engine::Text* farmersText = nullptr;
    engine::Text* portersText = nullptr;
    engine::Text* sellersText = nullptr;
    engine::Text* goldText = nullptr;
    engine::Button* collectBtn = nullptr;
    engine::Button* doubleBtn = nullptr;
    std::vector<engine::GameObject*> coins;
    // The gold shown on the card; the coins carry it to the counter.
    int gold = 0;
    bool collecting = false;
    bool askedForAdvert = false;
    int coinsFlying = 0;

    void InitCtrl() override;
    void OnPreOpen() override;
    void OnClose() override;
    void Update() override;
    void Dump(nlohmann::json& out) const override;

    void OnCollect();
    void OnCollectDouble();

    // "1 h 05 min", "12 min", "45 s": how long the player was away, as the card says it.
    static std::string AwayText(int64_t seconds);
    // 1234567 as "1,234,567".
    static std::string Thousands(int64_t n);

private:
    void ShowCard();
    void PlaceButtons(bool withDouble);
    void FlyCoins();
    void CoinLanded(int share);
};

} // namespace game
