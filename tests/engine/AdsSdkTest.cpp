#include "engine/ads/AdsSdk.h"
#include "engine/ads/DesktopAdsSdk.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Sixty of these steps make up the one second that a load takes by default, so the tests count 60
// frames for a load.
constexpr float kDt = 1.0f / 60;

struct AdsSdkTest : ::testing::Test {
    Engine engine;
    DesktopAdsSdk sdk;
    LogCapture log;
    std::vector<std::string> events; // "<event>@<frame>"

    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i)
            engine.Step(dt);
    }
    // The frame number is read when the returned function runs, not when it is made, so the entry
    // shows when the event was delivered.
    std::function<void()> Note(const std::string& what) {
        return [this, what] { events.push_back(what + "@" + std::to_string(Time::frameCount())); };
    }
    void Record(Ad& ad) {
        ad.OnAdLoaded = Note("loaded");
        ad.OnAdFailedToLoad = [this](const AdError&) { Note("failedToLoad")(); };
    }
    void Record(FullScreenAd& ad) {
        // The cast picks the overload for the base class; without it the call would choose this
        // same function again and never end. The rewarded overload below climbs the chain in the
        // same way.
        Record(static_cast<Ad&>(ad));
        ad.OnAdOpening = Note("opening");
        ad.OnAdFailedToShow = [this](const AdError&) { Note("failedToShow")(); };
        ad.OnAdClosed = Note("closed");
    }
    void Record(RewardedAd& ad) {
        Record(static_cast<FullScreenAd&>(ad));
        ad.OnUserEarnedReward = [this](const Reward&) { Note("reward")(); };
    }
    // An advert of each full-screen kind, loaded.
    template <class T> std::unique_ptr<T> Loaded(std::unique_ptr<T> ad) {
        ad->Load({});
        Frames(60);
        EXPECT_TRUE(ad->IsLoaded());
        // Drops the load's own event, so a test that records before or after this call starts from
        // an empty list.
        events.clear();
        return ad;
    }
    int64_t frame() const { return engine.time().frameCount; }
};

} // namespace

TEST_F(AdsSdkTest, LoadsAfterOneSecondOfUnscaledTime) {
    engine.SetTimeScale(0.0f); // a paused game still loads its adverts
    auto ad = sdk.CreateInterstitial("unit-i");
    Record(*ad);
    // One frame passes first, so the request is made at frame 1 and the expected event, 60 frames
    // on, is loaded@61. A frame count taken from zero would not show the difference.
    Frames(1);
    ad->Load({});
    const int64_t asked = frame();
    Frames(59);
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_TRUE(ad->IsLoaded());
    EXPECT_EQ(events, std::vector<std::string>{"loaded@" + std::to_string(asked + 60)});
    ad->Load({});
    Frames(120);
    EXPECT_EQ(events.size(), 2u) << "a loaded advert can be loaded afresh";
}

TEST_F(AdsSdkTest, LoadAlreadyUnderwayIsNotStartedTwice) {
    // Half a second is 30 frames. The second request comes at frame 15, so a restarted wait would
    // end at frame 45 and the check at frame 30 would fail.
    sdk.SetLoadDelay(0.5f);
    auto ad = sdk.CreateRewarded("unit-r");
    Record(*ad);
    ad->Load({});
    Frames(15);
    ad->Load({});
    Frames(15);
    EXPECT_TRUE(ad->IsLoaded()) << "the second request did not restart the wait";
    // Long enough for a second load to finish, had one been queued behind the first.
    Frames(60);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AdsSdkTest, FailedLoadsReportAndLeaveTheAdvertUnloaded) {
    auto missingUnit = sdk.CreateInterstitial("");
    Record(*missingUnit);
    missingUnit->Load({});
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"failedToLoad@1"}) << "no unit fails at once";

    events.clear();
    sdk.SetFailLoads(true);
    auto noFill = sdk.CreateInterstitial("unit-i");
    Record(*noFill);
    noFill->Load({});
    Frames(60);
    EXPECT_FALSE(noFill->IsLoaded());
    // Asked for at frame 1 and refused after the full load delay, 1 + 60 = 61, unlike the empty
    // unit above, which fails on the very next frame.
    EXPECT_EQ(events, std::vector<std::string>{"failedToLoad@61"});
    noFill->Show();
    Frames(2);
    EXPECT_EQ(log.Count("ads: would show interstitial unit-i"), 0);
}

TEST_F(AdsSdkTest, ShowBeforeLoadedDoesNothing) {
    auto ad = sdk.CreateInterstitial("unit-i");
    Record(*ad);
    ad->Load({});
    Frames(30);
    ad->Show();
    Frames(2);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Texts().empty());
    EXPECT_FALSE(sdk.IsShowing());
    // With the 30 and 2 frames before it this makes 62, just past the 60 that the load needs.
    Frames(30);
    EXPECT_TRUE(ad->IsLoaded()) << "the skipped show did not disturb the load";
}

TEST_F(AdsSdkTest, ShownAdvertLogsAndClosesByItselfOnTheNextFrame) {
    auto interstitial = Loaded(sdk.CreateInterstitial("unit-i"));
    auto rewarded = Loaded(sdk.CreateRewarded("unit-r"));
    struct Case {
        FullScreenAd* ad;
        std::string line;
        std::vector<std::string> events;
    };
    // Both adverts are loaded before the first case runs, so showing one must leave the other
    // ready. The reward has to fall between opening and closed.
    const Case cases[] = {
        {interstitial.get(), "ads: would show interstitial unit-i", {"opening", "closed"}},
        {rewarded.get(), "ads: would show rewarded unit-r", {"opening", "reward", "closed"}},
    };
    Record(*rewarded);
    Record(*interstitial);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        events.clear();
        log.Clear();
        c.ad->Show();
        EXPECT_TRUE(events.empty()) << "nothing is delivered from inside Show";
        EXPECT_FALSE(c.ad->IsLoaded()) << "showing uses the advert up";
        EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
        EXPECT_FALSE(sdk.IsShowing());
        Frames(1);
        std::vector<std::string> expected;
        // All of a show's events carry the same frame number, as they are delivered together in
        // the one step after Show.
        for (const auto& e : c.events)
            expected.push_back(e + "@" + std::to_string(frame()));
        EXPECT_EQ(events, expected);
        c.ad->Show();
        Frames(1);
        EXPECT_EQ(events, expected) << "a used-up advert does not show again";
    }
}

TEST_F(AdsSdkTest, DemoModeKeepsTheAdvertOpenUntilClosed) {
    sdk.SetDemoMode(true);
    auto ad = Loaded(sdk.CreateRewarded("unit-r"));
    Record(*ad);
    ad->Show();
    EXPECT_TRUE(sdk.IsShowing());
    EXPECT_EQ(sdk.ShowingLabel(), "rewarded unit-r");
    Frames(120);
    // Show is called at frame 60, after the load, so opening comes at 61; 120 frames later the
    // count is 180, and 180 - 119 = 61. Nothing else may arrive while the advert stays open.
    EXPECT_EQ(events, std::vector<std::string>{"opening@" + std::to_string(frame() - 119)});
    EXPECT_TRUE(sdk.IsShowing());

    events.clear();
    sdk.CloseShown(false); // skipped: no reward
    EXPECT_FALSE(sdk.IsShowing());
    EXPECT_EQ(sdk.ShowingLabel(), "");
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"closed@" + std::to_string(frame())});

    ad->Load({});
    Frames(60);
    ad->Show();
    events.clear();
    // No frame has run since Show, so opening is still waiting. Leaving demo mode adds the reward
    // and the close, unlike CloseShown(false) above, and all three arrive in the next step.
    sdk.SetDemoMode(false);
    EXPECT_FALSE(sdk.IsShowing()) << "leaving demo mode closes what nothing else would";
    Frames(1);
    EXPECT_EQ(events.size(), 3u) << "opening, reward, closed";
}

// The first advert stays up because of demo mode. The second is told of the refusal a frame later
// and keeps its loaded state, while the label still names the first.
TEST_F(AdsSdkTest, SecondAdvertCannotCoverOneOnScreen) {
    sdk.SetDemoMode(true);
    auto first = Loaded(sdk.CreateInterstitial("unit-a"));
    auto second = Loaded(sdk.CreateInterstitial("unit-b"));
    Record(*second);
    first->Show();
    second->Show();
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"failedToShow@" + std::to_string(frame())});
    EXPECT_TRUE(second->IsLoaded()) << "a refused show leaves the advert for later";
    EXPECT_EQ(sdk.ShowingLabel(), "interstitial unit-a");
}

TEST_F(AdsSdkTest, ReleasedAdvertsGetNoEventsAndMayGoFromTheirOwnHandler) {
    auto pendingLoad = sdk.CreateInterstitial("unit-i");
    Record(*pendingLoad);
    pendingLoad->Load({});
    EXPECT_EQ(sdk.LiveAds("interstitial"), 1);
    pendingLoad.reset();
    EXPECT_EQ(sdk.LiveAds(), 0);
    // One frame more than the load needs, so an event for the released advert would have shown up
    // by now.
    Frames(61);
    EXPECT_TRUE(events.empty());

    // The usual pattern: the closed handler makes the next advert, releasing this one.
    std::unique_ptr<RewardedAd> current = Loaded(sdk.CreateRewarded("unit-r"));
    int made = 0;
    // Declared before it is assigned because the function hands itself to each new advert. The
    // handlers hold it by reference, so it must still exist whenever a frame may deliver an event.
    std::function<void()> replace;
    replace = [&] {
        ++made;
        current = sdk.CreateRewarded("unit-r");
        current->OnUserEarnedReward = [&](const Reward&) { replace(); };
        current->OnAdClosed = replace;
        current->Load({});
    };
    current->OnUserEarnedReward = [&](const Reward&) { replace(); };
    current->OnAdClosed = replace;
    // The reward comes first and its handler releases the advert that is delivering it. A closed
    // event still reaching the old handler would make a second replacement, and made would be 2.
    current->Show();
    Frames(1);
    EXPECT_EQ(made, 1) << "the closed event of the released advert is dropped";
    EXPECT_EQ(sdk.LiveAds("rewarded"), 1);
    Frames(60);
    EXPECT_TRUE(current->IsLoaded());

    // Released while on screen: the placeholder stays until the viewer closes it.
    sdk.SetDemoMode(true);
    auto shown = Loaded(sdk.CreateInterstitial("unit-i"));
    Record(*shown);
    shown->Show();
    // Only the handlers go with the advert: the screen stays occupied until CloseShown, and
    // neither opening nor closed is recorded.
    shown.reset();
    Frames(1);
    EXPECT_TRUE(sdk.IsShowing());
    sdk.CloseShown();
    Frames(1);
    EXPECT_FALSE(sdk.IsShowing());
    EXPECT_TRUE(events.empty());
}

TEST_F(AdsSdkTest, InitialisationCompletesOnTheNextFrame) {
    std::vector<int64_t> completed;
    sdk.Initialize([&](const InitializationStatus& s) {
        EXPECT_TRUE(s.ready);
        completed.push_back(frame());
    });
    EXPECT_TRUE(completed.empty());
    // Three frames rather than one, so that a callback running again on a later frame would add a
    // second entry.
    Frames(3);
    EXPECT_EQ(completed, std::vector<int64_t>{1});
}

TEST_F(AdsSdkTest, BannerShowsOnceLoadedUnlessHidden) {
    auto banner = sdk.CreateBanner("unit-b", AdSize::Banner(), AdPosition::Bottom);
    Record(*banner);
    // No Show call is needed: the banner appears when its load ends. Hide and Show then switch it
    // without another load, and each appearance writes its own log line, which makes two by the
    // end.
    banner->Load({});
    EXPECT_EQ(sdk.BannerLabel(), "");
    Frames(60);
    EXPECT_EQ(events, std::vector<std::string>{"loaded@60"});
    EXPECT_EQ(sdk.BannerLabel(), "banner unit-b");
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"ads: would show banner unit-b (320x50, bottom)"});
    banner->Hide();
    EXPECT_EQ(sdk.BannerLabel(), "");
    banner->Show();
    EXPECT_EQ(sdk.BannerLabel(), "banner unit-b");
    EXPECT_EQ(log.Count("ads: would show banner unit-b (320x50, bottom)"), 2);
}

TEST(AdsSdkEngineTest, StandInFollowsANewEngineAfterTheOldOneIsGone) {
    DesktopAdsSdk sdk;
    std::optional<Engine> engine;
    engine.emplace();
    auto ad = sdk.CreateInterstitial("unit-i");
    ad->Load({});
    for (int i = 0; i < 30; ++i)
        engine->Step(kDt);
    engine.reset();
    engine.emplace(); // likely at the same address as the old one
    ad->Load({});     // still underway: not started twice
    // 30 frames on the old engine and 29 on the new make 59, one short of the load. Had the second
    // request restarted the wait, the one step below would not be enough.
    for (int i = 0; i < 29; ++i)
        engine->Step(kDt);
    EXPECT_FALSE(ad->IsLoaded());
    engine->Step(kDt);
    EXPECT_TRUE(ad->IsLoaded()) << "the wait went on with the new engine's frames";
}

TEST(AdsSdkEngineTest, AdvertOutlivingItsSdkStaysHarmless) {
    Engine engine;
    auto sdk = std::make_unique<DesktopAdsSdk>();
    auto ad = sdk->CreateRewarded("unit-r");
    int loaded = 0;
    ad->OnAdLoaded = [&] { ++loaded; };
    ad->Load({});
    sdk.reset();
    // Well past the 60 frames of a load, so the pending request is shown to have gone with the
    // SDK. The advert can still be called afterwards, but Load and Show have no effect.
    for (int i = 0; i < 90; ++i)
        engine.Step(kDt);
    ad->Load({});
    ad->Show();
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(ad->IsLoaded());
}

TEST(AdsRegistryTest, DesktopStandInUnlessAnotherSdkIsSet) {
    struct Other : DesktopAdsSdk {};
    // The SDK is shared by the whole process, so the test sets the default first and puts it back
    // at the end for the tests that follow.
    Ads::SetSdk(nullptr);
    EXPECT_NE(dynamic_cast<DesktopAdsSdk*>(&Ads::Sdk()), nullptr);
    auto other = std::make_unique<Other>();
    // Taken before the move, which leaves other empty, so that the address can still be compared.
    AdsSdk* raw = other.get();
    Ads::SetSdk(std::move(other));
    EXPECT_EQ(&Ads::Sdk(), raw);
    Ads::SetSdk(nullptr);
    EXPECT_EQ(dynamic_cast<Other*>(&Ads::Sdk()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopAdsSdk*>(&Ads::Sdk()), nullptr);
}
