/*
 * Measures what the business earns with nobody playing, by running a copy of the game and
 * counting. The copy gets the store's values before its first frame, is stepped through a warm-up,
 * and is tallied before and after a measured stretch; the difference is the result. Tally reads
 * the game's shared managers and not the session, so it is called while the copy is alive. When
 * the copy can't be made or doesn't reach play, there is no result and a warning is logged.
 */
#include "app/headless/BusinessAlone.h"

#include "app/headless/GameSession.h"

#include "game/core/Unattended.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryMgr.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/MarketMgr.h"

#include "engine/log/Log.h"

#include <cmath>

namespace app {

namespace {

// Everything the business has done since its copy was built.
game::BusinessAlone Tally(double seconds) {
    // A manager, shelf or counter that isn't there is skipped, so a business without a market yet
    // can still be tallied.
    game::BusinessAlone t;
    t.seconds = seconds;
    if (game::CurrencyMgr::Exists())
        t.gold = game::CurrencyMgr::Instance().ledger.Total(game::GoldLedger::Side::Earned, true);
    if (game::FactoryMgr::Exists())
        if (const auto* intake = game::FactoryMgr::Instance().factory0Control)
            t.cocoa = intake->cocoaFromFarmers;
    if (game::MarketMgr::Exists()) {
        const game::MarketMgr& market = game::MarketMgr::Instance();
        for (const game::DisplayGoodsControl* shelf : market.displayGoodsControls)
            if (shelf && shelf->displayGoodsRoot)
                t.chocolate += shelf->displayGoodsRoot->stockedByPorters;
        if (market.counterControl)
            for (const game::CounterOne* counter : market.counterControl->counterOnes)
                if (counter && counter->counterUnLockTrigger)
                    t.customers += counter->counterUnLockTrigger->servedCount;
    }
    return t;
}

// The values are given by position, so their order has to match the order of the struct's fields.
game::BusinessAlone Since(const game::BusinessAlone& end, const game::BusinessAlone& start) {
    return {end.seconds - start.seconds, end.gold - start.gold, end.cocoa - start.cocoa,
            end.chocolate - start.chocolate, end.customers - start.customers};
}

// Clears the flag on every way out, early returns included. It sets false rather than the earlier
// value, so these scopes must not be nested.
struct UnattendedScope {
    UnattendedScope() { game::Unattended::SetRunning(true); }
    ~UnattendedScope() { game::Unattended::SetRunning(false); }
};

} // namespace

std::optional<game::BusinessAlone> MeasureBusinessAlone(const engine::PrefStore& store,
                                                        const SessionOptions& options,
                                                        const game::AwaySettings& settings) {
    // Declared before the copy and so destroyed after it: the flag stays set while the session is
    // torn down.
    UnattendedScope alone;
    SessionOptions o = options;
    o.savePath.clear(); // in memory: nothing it does is kept
    o.unattended = true;
    std::string error;
    auto copy = GameSession::Create(o, error);
    if (!copy) {
        engine::Log::Warning("the business could not be run alone to see what it earns (" + error +
                             "); the time away earns nothing this once");
        return std::nullopt;
    }
    // Before its first frame, which builds the world from the store.
    for (const std::string& key : store.Keys())
        if (const engine::PrefValue* v = store.Find(key))
            copy->store().Set(key, *v);
    const float dt = static_cast<float>(settings.stepSeconds);
    // Turns a time into whole steps, to the nearest: with a step of 0.05 s, 10 s are 200 frames.
    const auto frames = [&](double seconds) {
        return static_cast<int64_t>(std::llround(seconds / settings.stepSeconds));
    };
    // The extra frame is the one that builds the world, so the warm-up keeps its full length.
    for (int64_t f = 0, n = frames(settings.warmUpSeconds) + 1; f < n; ++f)
        copy->Step(dt);
    if (!copy->InPlay()) {
        engine::Log::Warning("the business run alone did not reach play; the time away earns "
                             "nothing this once");
        return std::nullopt;
    }
    // What was done during the warm-up is in this tally and drops out by subtraction: 500 gold
    // here and 800 at the end make 300.
    const game::BusinessAlone start = Tally(copy->PlayTime().value_or(0.0));
    for (int64_t f = 0, n = frames(settings.measureSeconds); f < n; ++f)
        copy->Step(dt);
    // Customers come at random and each pays a lump: a business that serves few is watched on
    // until enough have paid for their takings to say what it earns.
    const int64_t most = frames(settings.measureMostSeconds - settings.measureSeconds);
    constexpr int64_t kCheckEvery = 20; // frames: a tally walks the shelves and counters
    // If the longest time allowed is no more than the stretch already measured, `most` is zero or
    // negative and the loop doesn't run.
    for (int64_t f = 0; f < most; ++f) {
        // Frame 0 is checked too, so a business that has served enough already gets no extra
        // frame. Only the customers are compared, so the time passed to Tally doesn't matter.
        if (f % kCheckEvery == 0 && Since(Tally(0.0), start).customers >= settings.servedAtLeast)
            break;
        copy->Step(dt);
    }
    // The seconds come from the copy's play time and include any extra watching, so they match the
    // takings. A business still short of customers at the limit is reported all the same.
    const game::BusinessAlone measured = Since(Tally(copy->PlayTime().value_or(0.0)), start);
    engine::Log::Info("the business alone: " + std::to_string(measured.gold) + " gold in " +
                      std::to_string(measured.seconds) + " s");
    return measured;
}

} // namespace app
