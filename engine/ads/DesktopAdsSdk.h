#pragma once

#include "engine/ads/AdsSdk.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The desktop's stand-in for a mobile advertising network. Every advert "loads" after a short
// delay on the unscaled clock of the current engine, and showing one writes what would be shown
// to the log. A shown full-screen advert closes by itself on the next frame, so headless play
// never waits for a viewer; in demo mode it stays open until CloseShown(), so the window can draw
// a labelled placeholder that a tap closes.
class DesktopAdsSdk : public AdsSdk {
public:
    DesktopAdsSdk();
    ~DesktopAdsSdk() override;
    DesktopAdsSdk(const DesktopAdsSdk&) = delete;
    DesktopAdsSdk& operator=(const DesktopAdsSdk&) = delete;

    void Initialize(std::function<void(const InitializationStatus&)> completion) override;
    std::unique_ptr<BannerAd> CreateBanner(const std::string& adUnitId, AdSize size,
                                           AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
    std::unique_ptr<RewardedAd> CreateRewarded(const std::string& adUnitId) override;
    // Only in demo mode, where the window draws the advert for the player to close.
    bool ShowsAdverts() const override { return demoMode(); }

    // Seconds from a load request to its outcome (1 s unless changed).
    void SetLoadDelay(float seconds);
    float loadDelay() const;
    // Every load fails as if the network had no advert to give.
    void SetFailLoads(bool fail);
    void SetDemoMode(bool on);
    bool demoMode() const;

    // The full-screen advert on screen (demo mode only): "interstitial <unit>", "rewarded <unit>".
    bool IsShowing() const;
    std::string ShowingLabel() const;
    // The viewer closes the advert on screen; a rewarded one pays out first unless skipped.
    void CloseShown(bool rewardEarned = true);

    // The banner the window would draw: loaded and not hidden ("banner <unit>"); empty when none.
    std::string BannerLabel() const;

    // Adverts made by this SDK and not yet released; `kind` is "banner", "interstitial" or
    // "rewarded", empty for all.
    int LiveAds(std::string_view kind = {}) const;

    struct State; // shared with the adverts it made, which may outlive it

private:
    std::shared_ptr<State> state_;
};

} // namespace engine
