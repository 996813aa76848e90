#pragma once

#include "engine/ads/AdsSdk.h"
#include "engine/core/Component.h"

#include <functional>
#include <memory>
#include <string>

namespace game {

// The game's one contact with the advertising network: a banner at the bottom, and one
// interstitial and one rewarded advert kept loading so that they are ready when asked for.
class AdsManager : public engine::Component {
public:
    ~AdsManager() override;

    // The manager in the scene; none before it wakes or once it is gone.
    static AdsManager* Instance() { return s_instance; }

    engine::BannerAd* bannerView() const { return bannerView_.get(); }
    engine::InterstitialAd* interstitial() const { return interstitial_.get(); }
    engine::RewardedAd* rewardedAd() const { return rewardedAd_.get(); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void RequestInterstitial();
    void RequestBanner();
    void CreateAndLoadRewardedAd();
    void ShowInterstitial();
    void ShowBanner();
    void ShowRewarded();
    // Whether a rewarded advert is loaded and the player would see it shown.
    bool RewardedReady() const;
    // Shows the rewarded advert; `onReward` runs once if the advert reports it was watched to
    // the end, `onNoReward` instead when it was closed early or could not be shown (another
    // advert on screen). False when none is ready.
    bool ShowRewarded(std::function<void()> onReward, std::function<void()> onNoReward = {});

    std::string TypeName() const override { return "AdsManager"; }
    void Dump(nlohmann::json& out) const override;

private:
    // The advert asked for closed or failed without paying: the asker is told.
    void NoReward();

    static inline AdsManager* s_instance = nullptr;

    // Each new advert replaces (and releases) the one before it.
    std::unique_ptr<engine::BannerAd> bannerView_;
    std::unique_ptr<engine::InterstitialAd> interstitial_;
    std::unique_ptr<engine::RewardedAd> rewardedAd_;

    int bannerRequests_ = 0;
    int interstitialRequests_ = 0;
    int interstitialShows_ = 0;
    int rewardedRequests_ = 0;
    int rewardedShows_ = 0;
    int rewardsEarned_ = 0;
    std::function<void()> onReward_; // what the advert on screen pays for
    std::function<void()> onNoReward_;
};

} // namespace game
