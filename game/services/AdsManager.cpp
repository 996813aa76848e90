#include "game/services/AdsManager.h"

#include "game/core/Unattended.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace game {

namespace {
constexpr const char* kBannerUnit = BEANTOBAR_AD_UNIT_BANNER;
constexpr const char* kInterstitialUnit = BEANTOBAR_AD_UNIT_INTERSTITIAL;
constexpr const char* kRewardedUnit = BEANTOBAR_AD_UNIT_REWARDED;
} // namespace

AdsManager::~AdsManager() {
    if (s_instance == this)
        s_instance = nullptr;
}

void AdsManager::Awake() {
    s_instance = this;
}

void AdsManager::Start() {
    // A business measured running alone shows nobody an advert.
    if (Unattended::Running())
        return;
    // Adverts can be asked for before the network has finished starting up.
    engine::Ads::Sdk().Initialize({});
    RequestInterstitial();
    RequestBanner();
    CreateAndLoadRewardedAd();
}

void AdsManager::OnDestroy() {
    if (s_instance == this)
        s_instance = nullptr;
    // A manager that is gone holds no adverts, so no late event reaches it.
    bannerView_.reset();
    interstitial_.reset();
    rewardedAd_.reset();
}

void AdsManager::RequestInterstitial() {
    interstitial_ = engine::Ads::Sdk().CreateInterstitial(kInterstitialUnit);
    ++interstitialRequests_;
    interstitial_->Load({});
}

void AdsManager::RequestBanner() {
    bannerView_ = engine::Ads::Sdk().CreateBanner(kBannerUnit, engine::AdSize::Banner(),
                                                  engine::AdPosition::Bottom);
    ++bannerRequests_;
    bannerView_->Load({});
}

void AdsManager::CreateAndLoadRewardedAd() {
    rewardedAd_ = engine::Ads::Sdk().CreateRewarded(kRewardedUnit);
    ++rewardedRequests_;
    // Whether the viewer watched to the end or closed early, the next advert starts loading;
    // only what asked for the advert pays out, and only for one watched to the end.
    rewardedAd_->OnUserEarnedReward = [this](const engine::Reward&) {
        auto pay = std::exchange(onReward_, nullptr);
        onNoReward_ = nullptr;
        CreateAndLoadRewardedAd();
        if (pay) {
            ++rewardsEarned_;
            pay();
        }
    };
    rewardedAd_->OnAdClosed = [this] {
        NoReward();
        CreateAndLoadRewardedAd();
    };
    // A failed load is not retried: the next one follows the next reward or close.
    rewardedAd_->OnAdLoaded = [] {};
    rewardedAd_->OnAdFailedToLoad = [](const engine::AdError&) {};
    rewardedAd_->OnAdOpening = [] {};
    rewardedAd_->OnAdFailedToShow = [this](const engine::AdError&) { NoReward(); };
    rewardedAd_->Load({});
}

void AdsManager::ShowInterstitial() {
    if (!interstitial_ || !interstitial_->IsLoaded())
        return;
    interstitial_->Show();
    ++interstitialShows_;
    // Start on the next one at once, so one is ready by the time it is asked for again.
    RequestInterstitial();
}

void AdsManager::ShowBanner() {
    RequestBanner();
}

void AdsManager::ShowRewarded() {
    if (!rewardedAd_ || !rewardedAd_->IsLoaded())
        return;
    rewardedAd_->Show();
    ++rewardedShows_;
}

bool AdsManager::RewardedReady() const {
    return rewardedAd_ && rewardedAd_->IsLoaded() && engine::Ads::Sdk().ShowsAdverts();
}

void AdsManager::NoReward() {
    onReward_ = nullptr;
    if (auto told = std::exchange(onNoReward_, nullptr))
        told();
}

bool AdsManager::ShowRewarded(std::function<void()> onReward, std::function<void()> onNoReward) {
    if (!RewardedReady())
        return false;
    onReward_ = std::move(onReward);
    onNoReward_ = std::move(onNoReward);
    ShowRewarded();
    return true;
}

void AdsManager::Dump(nlohmann::json& out) const {
    auto loaded = [](const engine::Ad* ad) { return ad && ad->IsLoaded(); };
    out["bannerView"] = {{"loaded", loaded(bannerView_.get())}, {"requests", bannerRequests_}};
    out["interstitial"] = {{"loaded", loaded(interstitial_.get())},
                           {"requests", interstitialRequests_},
                           {"shows", interstitialShows_}};
    out["rewardedAd"] = {{"loaded", loaded(rewardedAd_.get())},
                         {"requests", rewardedRequests_},
                         {"shows", rewardedShows_}};
}

} // namespace game
