#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// What an advert is loaded with; the default request asks for any advert of the unit.
struct AdRequest {
    std::vector<std::string> keywords;
};

// Banner size in points; the standard banner is what every network fills.
struct AdSize {
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

struct AdError {
    int code = 0;
    std::string message;
};

// What a rewarded advert says the viewer has earned.
struct Reward {
    std::string type;
    double amount = 0.0;
};

struct InitializationStatus {
    bool ready = false;
};

// One advert of an ad unit. The SDK delivers its events on the main thread, during a frame and
// never from inside the call that caused them; a handler may release the advert it was called
// for (the next one is usually made right there).
class Ad {
public:
    virtual ~Ad() = default;
    Ad(const Ad&) = delete;
    Ad& operator=(const Ad&) = delete;

    const std::string& adUnitId() const { return adUnitId_; }

    // Starts loading; the outcome arrives as OnAdLoaded or OnAdFailedToLoad.
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // A full-screen advert covers the game until it closes; a banner becomes visible.
    virtual void Show() = 0;

    std::function<void()> OnAdLoaded;
    std::function<void(const AdError&)> OnAdFailedToLoad;

protected:
    explicit Ad(std::string adUnitId) : adUnitId_(std::move(adUnitId)) {}

private:
    std::string adUnitId_;
};

// A strip at the top or bottom of the screen; shown once loaded unless hidden.
class BannerAd : public Ad {
public:
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    virtual void Hide() = 0;

protected:
    BannerAd(std::string adUnitId, AdSize size, AdPosition position)
        : Ad(std::move(adUnitId)), size_(size), position_(position) {}

private:
    AdSize size_;
    AdPosition position_;
};

// An advert that covers the screen until the viewer closes it. It is used up by showing: a shown
// advert is no longer loaded.
class FullScreenAd : public Ad {
public:
    std::function<void()> OnAdOpening;
    std::function<void(const AdError&)> OnAdFailedToShow;
    std::function<void()> OnAdClosed;

protected:
    using Ad::Ad;
};

class InterstitialAd : public FullScreenAd {
protected:
    using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
public:
    std::function<void(const Reward&)> OnUserEarnedReward;

protected:
    using FullScreenAd::FullScreenAd;
};

// The advertising SDK: the desktop stand-in here, a mobile network's binding on phones.
class AdsSdk {
public:
    virtual ~AdsSdk() = default;

    // The completion arrives like an advert event, on a later frame.
    virtual void Initialize(std::function<void(const InitializationStatus&)> completion) = 0;
    virtual std::unique_ptr<BannerAd> CreateBanner(const std::string& adUnitId, AdSize size,
                                                   AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewarded(const std::string& adUnitId) = 0;
    // Whether a full-screen advert shown is seen by the player. A stand-in that only logs what
    // it would show says no: nothing may be offered for watching what nobody sees.
    virtual bool ShowsAdverts() const { return true; }
};

// The SDK in use for the run; the desktop stand-in unless another was set.
class Ads {
public:
    // Adverts made by a replaced SDK may outlive it; they simply stop receiving events.
    // Setting none goes back to the desktop stand-in.
    static void SetSdk(std::unique_ptr<AdsSdk> sdk);
    static AdsSdk& Sdk();
};

} // namespace engine
