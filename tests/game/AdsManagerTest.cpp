/*
 * Checks when the advert manager asks the network for adverts, shows them and replaces them. One
 * test installs an SDK that only journals calls, to pin their exact order; the others run on the
 * desktop SDK, whose loads take a second of stepped frames and can be made to fail. The SDK has to
 * be installed before the first frame, because that is when the manager initialises it and asks
 * for its adverts. Tests then step frames and compare the manager's dump, the log and the number
 * of live adverts.
 */
#include "game/services/AdsManager.h"

#include "engine/ads/DesktopAdsSdk.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace engine;
using game::AdsManager;

namespace {

constexpr float kDt = 1.0f / 60;

// Writes down every call the manager makes to the network, in order.
struct RecordingSdk : AdsSdk {
    // Not owned: the SDK and its adverts write through it, so the vector has to outlive both.
    std::vector<std::string>* journal;
    explicit RecordingSdk(std::vector<std::string>* j) : journal(j) {}

    template <class Base> struct RecordingAd : Base {
        std::vector<std::string>* journal;
        std::string kind;
        template <class... Args>
        RecordingAd(std::vector<std::string>* j, std::string k, Args&&... args)
            : Base(std::forward<Args>(args)...), journal(j), kind(std::move(k)) {}
        void Load(const AdRequest&) override { journal->push_back("Load " + kind); }
        // Never loaded, so a manager that checks before showing leaves no "Show" in the journal.
        bool IsLoaded() const override { return false; }
        void Show() override { journal->push_back("Show " + kind); }
    };
    // BannerAd also has Hide to override, so it needs a type of its own; the other two kinds use
    // RecordingAd directly.
    struct Banner : RecordingAd<BannerAd> {
        using RecordingAd::RecordingAd;
        void Hide() override {}
    };

    // The callback is dropped, never called; the adverts expected after "Initialize" show that the
    // manager does not wait for it.
    void Initialize(std::function<void(const InitializationStatus&)>) override {
        journal->push_back("Initialize");
    }
    std::unique_ptr<BannerAd> CreateBanner(const std::string& unit, AdSize size,
                                           AdPosition position) override {
        journal->push_back("CreateBanner " + unit + " " + std::to_string(size.width) + "x" +
                           std::to_string(size.height) +
                           (position == AdPosition::Bottom ? " bottom" : " top"));
        return std::make_unique<Banner>(journal, "banner", unit, size, position);
    }
    std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unit) override {
        journal->push_back("CreateInterstitial " + unit);
        return std::make_unique<RecordingAd<InterstitialAd>>(journal, "interstitial", unit);
    }
    std::unique_ptr<RewardedAd> CreateRewarded(const std::string& unit) override {
        journal->push_back("CreateRewarded " + unit);
        return std::make_unique<RecordingAd<RewardedAd>>(journal, "rewarded", unit);
    }
};

struct AdsManagerTest : ::testing::Test {
    Engine engine;
    LogCapture log;
    // Borrowed: Ads owns the SDK once it is moved in, and tests steer it through this pointer.
    DesktopAdsSdk* ads = nullptr;
    GameObject* go = nullptr;
    AdsManager* manager = nullptr;

    AdsManagerTest() {
        auto sdk = std::make_unique<DesktopAdsSdk>();
        ads = sdk.get();
        Ads::SetSdk(std::move(sdk));
        go = GameObject::Create("AdsManager");
        manager = go->AddComponent<AdsManager>();
    }
    ~AdsManagerTest() override { Ads::SetSdk(nullptr); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(kDt);
    }
    // Started, and every first advert loaded: a second after the first frame asked for them.
    void StartAndLoad() {
        Frames(60);
        // The first frame makes the request, so 60 frames give it only 59/60 s; the 61st completes
        // the second.
        ASSERT_FALSE(manager->interstitial()->IsLoaded());
        Frames(1);
        ASSERT_TRUE(manager->interstitial()->IsLoaded());
        ASSERT_TRUE(manager->rewardedAd()->IsLoaded());
    }
    nlohmann::json Dump() const {
        nlohmann::json out;
        manager->Dump(out);
        return out;
    }
};

} // namespace

TEST(AdsManagerStartTest, InitialisesThenAsksForInterstitialBannerRewardedInThatOrder) {
    std::vector<std::string> journal;
    Ads::SetSdk(std::make_unique<RecordingSdk>(&journal));
    // On the heap so that the test can destroy the scene midway, while the journal and the SDK
    // still exist.
    auto engine = std::make_unique<Engine>();
    GameObject::Create("AdsManager")->AddComponent<AdsManager>();
    EXPECT_TRUE(journal.empty()) << "nothing is asked for before the first frame";
    engine->Step(kDt);
    // A second frame must add nothing, as the journal is compared whole.
    engine->Step(kDt);
    const std::string banner = BEANTOBAR_AD_UNIT_BANNER;
    const std::string interstitial = BEANTOBAR_AD_UNIT_INTERSTITIAL;
    const std::string rewarded = BEANTOBAR_AD_UNIT_REWARDED;
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "Initialize", "CreateInterstitial " + interstitial, "Load interstitial",
                           "CreateBanner " + banner + " 320x50 bottom", "Load banner",
                           "CreateRewarded " + rewarded, "Load rewarded"}));
    journal.clear();
    AdsManager::Instance()->ShowInterstitial();
    AdsManager::Instance()->ShowRewarded();
    EXPECT_TRUE(journal.empty()) << "nothing loaded, nothing shown, nothing asked for again";
    engine.reset();
    EXPECT_EQ(AdsManager::Instance(), nullptr) << "the scene went with its engine";
    Ads::SetSdk(nullptr);
}

TEST_F(AdsManagerTest, InstanceIsTheWokenManagerUntilItIsDestroyed) {
    EXPECT_EQ(AdsManager::Instance(), manager);
    StartAndLoad();
    EXPECT_EQ(ads->LiveAds(), 3);
    engine.Destroy(go);
    EXPECT_EQ(AdsManager::Instance(), nullptr);
    EXPECT_EQ(ads->LiveAds(), 0) << "a destroyed manager releases its adverts";
    // Two more seconds of frames have to run through with the manager gone.
    Frames(120);
}

TEST_F(AdsManagerTest, InterstitialShowsWhenLoadedAndTheNextStartsLoadingAtOnce) {
    Frames(30);
    // Half a second in, the advert is still loading; this pointer is compared after the call to
    // see that no new one took its place.
    engine::InterstitialAd* first = manager->interstitial();
    manager->ShowInterstitial();
    EXPECT_EQ(manager->interstitial(), first) << "not loaded yet: skipped, not asked again";
    EXPECT_EQ(log.Count("ads: would show interstitial " BEANTOBAR_AD_UNIT_INTERSTITIAL), 0);

    // 30 + 31 makes 61 frames, the first count at which an advert is loaded.
    Frames(31);
    EXPECT_EQ(Dump()["interstitial"],
              (nlohmann::json{{"loaded", true}, {"requests", 1}, {"shows", 0}}));
    manager->ShowInterstitial();
    EXPECT_EQ(log.Count("ads: would show interstitial " BEANTOBAR_AD_UNIT_INTERSTITIAL), 1);
    EXPECT_FALSE(manager->interstitial()->IsLoaded()) << "the next one is loading";
    EXPECT_EQ(ads->LiveAds("interstitial"), 1) << "the shown one was released";
    EXPECT_EQ(Dump()["interstitial"],
              (nlohmann::json{{"loaded", false}, {"requests", 2}, {"shows", 1}}));
    manager->ShowInterstitial();
    EXPECT_EQ(log.Count("ads: would show interstitial " BEANTOBAR_AD_UNIT_INTERSTITIAL), 1);
    // Asked for between frames, the replacement has its full second after 60 frames, not 61.
    Frames(60);
    EXPECT_TRUE(manager->interstitial()->IsLoaded());
}

TEST_F(AdsManagerTest, RewardedAdvertIsReplacedOnceWhetherWatchedOrSkipped) {
    // In demo mode a shown advert stays open until CloseShown, so the test chooses when and how it
    // ends.
    ads->SetDemoMode(true);
    StartAndLoad();
    for (bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "skipped");
        // Read afresh in each pass: 1 before the watched advert and 2 before the skipped one, so
        // one replacement per close gives 2 and then 3.
        const int requests = Dump()["rewardedAd"]["requests"];
        manager->ShowRewarded();
        ASSERT_EQ(ads->ShowingLabel(), "rewarded " BEANTOBAR_AD_UNIT_REWARDED);
        Frames(30);
        EXPECT_EQ(Dump()["rewardedAd"]["requests"], requests) << "open: nothing new yet";
        ads->CloseShown(watched);
        Frames(1);
        EXPECT_EQ(Dump()["rewardedAd"]["requests"], requests + 1);
        EXPECT_EQ(ads->LiveAds("rewarded"), 1);
        EXPECT_FALSE(manager->rewardedAd()->IsLoaded());
        Frames(60);
        EXPECT_TRUE(manager->rewardedAd()->IsLoaded());
    }
}

TEST_F(AdsManagerTest, RewardedAdvertClosingByItselfStartsTheNext) {
    StartAndLoad();
    engine::RewardedAd* shown = manager->rewardedAd();
    manager->ShowRewarded();
    // Without demo mode the advert has ended by itself after the next frame. Until then the old
    // object stays in place, and this second call shows nothing.
    manager->ShowRewarded();
    EXPECT_EQ(log.Count("ads: would show rewarded " BEANTOBAR_AD_UNIT_REWARDED), 1);
    EXPECT_EQ(manager->rewardedAd(), shown) << "the next one waits for the reward or the close";
    Frames(1);
    EXPECT_EQ(Dump()["rewardedAd"],
              (nlohmann::json{{"loaded", false}, {"requests", 2}, {"shows", 1}}));
    Frames(60);
    EXPECT_TRUE(manager->rewardedAd()->IsLoaded());
}

TEST_F(AdsManagerTest, ShowBannerReplacesTheBanner) {
    StartAndLoad();
    EXPECT_EQ(ads->BannerLabel(), "banner " BEANTOBAR_AD_UNIT_BANNER);
    manager->ShowBanner();
    // One live banner means that the old one was released, not just hidden.
    EXPECT_EQ(ads->LiveAds("banner"), 1);
    EXPECT_FALSE(manager->bannerView()->IsLoaded());
    EXPECT_EQ(Dump()["bannerView"], (nlohmann::json{{"loaded", false}, {"requests", 2}}));
    Frames(60);
    EXPECT_TRUE(manager->bannerView()->IsLoaded());
}

TEST_F(AdsManagerTest, FailedLoadsAreNotRetried) {
    // Set before any frame has run, so the very first loads fail.
    ads->SetFailLoads(true);
    // Ten seconds, ten times a normal load: a retry would push requests above 1, and so would a
    // Show call that asked again.
    Frames(600);
    manager->ShowInterstitial();
    manager->ShowRewarded();
    const nlohmann::json dump = Dump();
    for (const char* kind : {"bannerView", "interstitial", "rewardedAd"}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(dump[kind]["loaded"], false);
        EXPECT_EQ(dump[kind]["requests"], 1);
    }
    EXPECT_TRUE(log.Texts().empty());
}
