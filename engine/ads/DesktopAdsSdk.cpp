/*
 * Turns advert loads, full-screen shows and the SDK's initialisation into events in one queue and
 * delivers them from an end-of-frame hook on the current engine. The SDK and its adverts share
 * State: adverts hold it weakly, while it holds them by raw pointers that their destructor takes
 * out, so either side may go first. Tick counts the delays down and calls the advert's Deliver,
 * which updates its flags and then fires the game's handler. In demo mode a shown full-screen
 * advert stays in State until CloseShown queues its closing events.
 */
#include "engine/ads/DesktopAdsSdk.h"

#include "engine/core/Engine.h"
#include "engine/log/Log.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace engine {

namespace desktop_ads {

// Subtracting 0.1 ten times from 1.0 in double leaves about 1e-16 rather than 0; without the slack
// such an event would wait one more frame.
constexpr double kDueSlack = 1e-6; // frame times summed in floating point land a hair late

enum class Event { Initialized, Loaded, FailedToLoad, Opening, FailedToShow, EarnedReward, Closed };

// The stand-in's side of every advert it made: what the state needs to deliver its events.
struct DesktopAd {
    DesktopAd(std::weak_ptr<DesktopAdsSdk::State> s, const char* k, const std::string& unit,
              bool pays)
        : state(std::move(s)), kind(k), label(std::string(k) + " " + unit), rewarded(pays) {}
    virtual ~DesktopAd();
    DesktopAd(const DesktopAd&) = delete;
    DesktopAd& operator=(const DesktopAd&) = delete;

    // May release this advert (through its handler); nothing may touch it afterwards.
    virtual void Deliver(Event event, const AdError& error) = 0;
    void StartLoad(const std::string& unit);

    // Weak, so an advert kept by the game does not keep a replaced SDK's state alive; once the
    // lock fails, loads and full-screen shows do nothing.
    std::weak_ptr<DesktopAdsSdk::State> state;
    const char* kind;
    std::string label;
    bool rewarded;
    bool loaded = false;
    // Set from the request until Deliver reports the outcome; a second load in between is dropped,
    // so both requests share one outcome.
    bool loading = false;
    // Read for banners only, and true from the start, so a banner appears as soon as it loads
    // unless Hide came first.
    bool visible = true;
};

// Calls a handler through a copy, so that the handler may release the advert that owns it.
template <class Slot, class... Args> void Fire(const Slot& slot, const Args&... args) {
    if (!slot)
        return;
    auto call = slot;
    call(args...);
}

} // namespace desktop_ads

using desktop_ads::DesktopAd;
using desktop_ads::Event;

struct DesktopAdsSdk::State : std::enable_shared_from_this<DesktopAdsSdk::State> {
    struct Pending {
        uint64_t seq;
        DesktopAd* ad; // none for the initialisation's completion
        Event event;
        double remaining;      // seconds still to wait once eligible
        uint64_t eligibleTick; // never in the frame that asked for it
        AdError error;
        std::function<void(const InitializationStatus&)> completion;
    };
    struct Showing {
        std::string label;
        DesktopAd* ad; // none once the advert was released while on screen
    };

    float loadDelay = 1.0f;
    bool failLoads = false;
    bool demo = false;
    std::vector<Pending> pending;
    std::vector<DesktopAd*> live;
    // Filled only in demo mode. It blocks other full-screen shows until CloseShown empties it,
    // even when its advert is gone.
    std::optional<Showing> showing;
    std::vector<Engine*> hooked;
    uint64_t nextSeq = 1;
    uint64_t ticks = 0; // end-of-frame steps seen

    void Queue(DesktopAd* ad, Event event, double delay, AdError error = {},
               std::function<void(const InitializationStatus&)> completion = {}) {
        EnsureHooked();
        const Engine* e = Engine::CurrentOrNull();
        // Work asked for during a frame must skip that frame's own end step. With ticks at 5, a
        // request inside a frame gets 6 and is passed over by the Tick that still sees 5; one made
        // between frames gets 5 and can be delivered by the next Tick.
        const uint64_t eligible = ticks + (e && e->inFrame() ? 1 : 0);
        pending.push_back(
            {nextSeq++, ad, event, delay, eligible, std::move(error), std::move(completion)});
    }

    // Tick delivers due events in the order they were queued, so the reward handler runs before
    // the closed handler.
    void QueueClose(DesktopAd* ad, bool rewardEarned) {
        if (ad->rewarded && rewardEarned)
            Queue(ad, Event::EarnedReward, 0.0);
        Queue(ad, Event::Closed, 0.0);
    }

    // Ticks at the end of each frame of the current engine; the hook goes with its engine.
    void EnsureHooked() {
        Engine* e = Engine::CurrentOrNull();
        // One hook per engine: a second would count every delay down twice a frame. With no engine
        // at hand, events stay queued until a later call finds one to hook.
        if (!e || std::find(hooked.begin(), hooked.end(), e) != hooked.end())
            return;
        // Owned by the hook's lambda, so it is destroyed with the hook and takes the engine out of
        // the list; a later engine at the same address is then hooked afresh.
        struct Guard {
            std::weak_ptr<State> state;
            Engine* engine;
            Guard(std::weak_ptr<State> s, Engine* en) : state(std::move(s)), engine(en) {}
            ~Guard() {
                if (auto s = state.lock())
                    std::erase(s->hooked, engine);
            }
        };
        hooked.push_back(e);
        auto guard = std::make_shared<Guard>(weak_from_this(), e);
        e->AddStageHook(Engine::Stage::EndOfFrame, [guard] {
            if (auto s = guard->state.lock())
                s->Tick(*guard->engine);
        });
    }

    // Works in two passes: it first counts down and collects sequence numbers, then delivers.
    // Handlers may queue or drop events, which moves the elements of pending, so each event is
    // looked up again and taken out before its call. What a handler queues waits for a later frame
    // even with no delay, since the due list is already fixed.
    void Tick(Engine& engine) {
        // Adverts follow the frames of the engine in use, not of one left in the background.
        if (Engine::CurrentOrNull() != &engine)
            return;
        const double dt = engine.time().unscaledDeltaTime;
        std::vector<uint64_t> due;
        for (Pending& p : pending) {
            if (p.eligibleTick > ticks)
                continue;
            p.remaining -= dt;
            if (p.remaining <= desktop_ads::kDueSlack)
                due.push_back(p.seq);
        }
        for (uint64_t seq : due) {
            // A handler may have released another advert whose event was due too.
            auto it = std::find_if(pending.begin(), pending.end(),
                                   [seq](const Pending& p) { return p.seq == seq; });
            if (it == pending.end())
                continue;
            Pending p = std::move(*it);
            pending.erase(it);
            if (p.ad)
                p.ad->Deliver(p.event, p.error);
            else if (p.completion)
                p.completion(InitializationStatus{true});
        }
        ++ticks;
    }

    // Removes the raw pointers the state holds to the advert. One that is on screen leaves its
    // place there with a null pointer, so the placeholder stays until CloseShown, which then has
    // no one to tell.
    void Forget(DesktopAd* ad) {
        std::erase_if(pending, [ad](const Pending& p) { return p.ad == ad; });
        std::erase(live, ad);
        if (showing && showing->ad == ad)
            showing->ad = nullptr;
    }
};

namespace desktop_ads {

DesktopAd::~DesktopAd() {
    if (auto s = state.lock())
        s->Forget(this);
}

// The failure setting and the delay are read now, so changing them later does not affect a load
// underway. A missing unit identifier fails without the delay, but still through the queue, so the
// handler is not called from inside Load.
void DesktopAd::StartLoad(const std::string& unit) {
    auto s = state.lock();
    if (!s)
        return;
    s->EnsureHooked(); // the engine may have changed while this load was underway
    if (loading)
        return;
    loading = true;
    if (unit.empty())
        s->Queue(this, Event::FailedToLoad, 0.0, {1, "no ad unit identifier"});
    else if (s->failLoads)
        s->Queue(this, Event::FailedToLoad, s->loadDelay, {3, "no advert to fill the request"});
    else
        s->Queue(this, Event::Loaded, s->loadDelay);
}

namespace {

const char* PositionName(AdPosition position) {
    return position == AdPosition::Top ? "top" : "bottom";
}

class DesktopBanner final : public BannerAd, public DesktopAd {
public:
    DesktopBanner(std::weak_ptr<DesktopAdsSdk::State> s, const std::string& unit, AdSize sz,
                  AdPosition pos)
        : BannerAd(unit, sz, pos), DesktopAd(std::move(s), "banner", unit, false) {}

    void Load(const AdRequest& /*request*/) override { StartLoad(adUnitId()); }
    bool IsLoaded() const override { return loaded; }
    void Show() override {
        const bool wasHidden = !visible;
        visible = true;
        if (wasHidden && loaded)
            LogShown();
    }
    void Hide() override { visible = false; }

    void Deliver(Event event, const AdError& error) override {
        switch (event) {
        case Event::Loaded:
            loading = false;
            loaded = true;
            if (visible)
                LogShown();
            Fire(OnAdLoaded);
            break;
        case Event::FailedToLoad:
            loading = false;
            Fire(OnAdFailedToLoad, error);
            break;
        default:
            break;
        }
    }

private:
    void LogShown() const {
        Log::Info("ads: would show " + label + " (" + std::to_string(size().width) + "x" +
                  std::to_string(size().height) + ", " + PositionName(position()) + ")");
    }
};

template <class Base> class DesktopFullScreen final : public Base, public DesktopAd {
public:
    static constexpr bool kRewarded = std::is_same_v<Base, RewardedAd>;

    DesktopFullScreen(std::weak_ptr<DesktopAdsSdk::State> s, const std::string& unit)
        : Base(unit),
          DesktopAd(std::move(s), kRewarded ? "rewarded" : "interstitial", unit, kRewarded) {}

    void Load(const AdRequest& /*request*/) override { StartLoad(this->adUnitId()); }
    bool IsLoaded() const override { return loaded; }

    void Show() override {
        auto s = state.lock();
        if (!s || !loaded)
            return;
        if (s->showing) {
            // Only one advert covers the screen; this one stays loaded for a later show.
            s->Queue(this, Event::FailedToShow, 0.0, {4, "another advert is on screen"});
            return;
        }
        loaded = false; // a full-screen advert is used up by showing it
        Log::Info("ads: would show " + label);
        s->Queue(this, Event::Opening, 0.0);
        // Outside demo mode Opening, the reward and Closed are queued together with no delay, so
        // one Tick delivers them in that order unless a handler releases the advert midway. In
        // demo mode only Opening is queued and the advert holds the screen.
        if (s->demo)
            s->showing = DesktopAdsSdk::State::Showing{label, this};
        else
            s->QueueClose(this, true);
    }

    void Deliver(Event event, const AdError& error) override {
        switch (event) {
        case Event::Loaded:
            loading = false;
            loaded = true;
            Fire(this->OnAdLoaded);
            break;
        case Event::FailedToLoad:
            loading = false;
            Fire(this->OnAdFailedToLoad, error);
            break;
        case Event::Opening:
            Fire(this->OnAdOpening);
            break;
        case Event::FailedToShow:
            Fire(this->OnAdFailedToShow, error);
            break;
        case Event::EarnedReward:
            // Decided at compile time, since only the rewarded base has this handler; the call
            // would not compile for an interstitial.
            if constexpr (kRewarded)
                Fire(this->OnUserEarnedReward, Reward{"reward", 1.0});
            break;
        case Event::Closed:
            Fire(this->OnAdClosed);
            break;
        case Event::Initialized:
            break;
        }
    }
};

} // namespace
} // namespace desktop_ads

DesktopAdsSdk::DesktopAdsSdk() : state_(std::make_shared<State>()) {}

DesktopAdsSdk::~DesktopAdsSdk() = default;

void DesktopAdsSdk::Initialize(std::function<void(const InitializationStatus&)> completion) {
    if (completion)
        state_->Queue(nullptr, Event::Initialized, 0.0, {}, std::move(completion));
    else
        state_->EnsureHooked();
}

std::unique_ptr<BannerAd> DesktopAdsSdk::CreateBanner(const std::string& adUnitId, AdSize size,
                                                      AdPosition position) {
    state_->EnsureHooked();
    auto ad = std::make_unique<desktop_ads::DesktopBanner>(state_, adUnitId, size, position);
    state_->live.push_back(ad.get());
    return ad;
}

std::unique_ptr<InterstitialAd> DesktopAdsSdk::CreateInterstitial(const std::string& adUnitId) {
    state_->EnsureHooked();
    auto ad = std::make_unique<desktop_ads::DesktopFullScreen<InterstitialAd>>(state_, adUnitId);
    state_->live.push_back(ad.get());
    return ad;
}

std::unique_ptr<RewardedAd> DesktopAdsSdk::CreateRewarded(const std::string& adUnitId) {
    state_->EnsureHooked();
    auto ad = std::make_unique<desktop_ads::DesktopFullScreen<RewardedAd>>(state_, adUnitId);
    state_->live.push_back(ad.get());
    return ad;
}

void DesktopAdsSdk::SetLoadDelay(float seconds) {
    // Negative and NaN values both become 0, as max keeps its first argument when the comparison
    // fails.
    state_->loadDelay = std::max(0.0f, seconds);
}

float DesktopAdsSdk::loadDelay() const {
    return state_->loadDelay;
}

void DesktopAdsSdk::SetFailLoads(bool fail) {
    state_->failLoads = fail;
}

void DesktopAdsSdk::SetDemoMode(bool on) {
    state_->demo = on;
    // Nothing would ever close an advert left on screen without the placeholder.
    if (!on)
        CloseShown();
}

bool DesktopAdsSdk::demoMode() const {
    return state_->demo;
}

bool DesktopAdsSdk::IsShowing() const {
    return state_->showing.has_value();
}

std::string DesktopAdsSdk::ShowingLabel() const {
    return state_->showing ? state_->showing->label : std::string();
}

// The screen is freed at once, while the events wait for an end-of-frame step; another advert can
// be shown in between. Passing false leaves out the reward and still reports Closed.
void DesktopAdsSdk::CloseShown(bool rewardEarned) {
    if (!state_->showing)
        return;
    DesktopAd* ad = state_->showing->ad;
    state_->showing.reset();
    if (ad)
        state_->QueueClose(ad, rewardEarned);
}

// Goes from the newest banner back, so with several visible ones the last created wins.
std::string DesktopAdsSdk::BannerLabel() const {
    const auto& live = state_->live;
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        if (std::string_view((*it)->kind) == "banner" && (*it)->loaded && (*it)->visible)
            return (*it)->label;
    return {};
}

int DesktopAdsSdk::LiveAds(std::string_view kind) const {
    return static_cast<int>(
        std::count_if(state_->live.begin(), state_->live.end(),
                      [kind](const DesktopAd* ad) { return kind.empty() || kind == ad->kind; }));
}

} // namespace engine
