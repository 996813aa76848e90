#include "app/headless/autopilot/Autopilot.h"

#include "app/headless/autopilot/FactoryStep.h"
#include "app/headless/autopilot/GardenStep.h"
#include "app/headless/autopilot/HiringPanel.h"
#include "app/headless/autopilot/MarketStep.h"
#include "app/headless/autopilot/ShopStep.h"

#include "game/ui/WelcomeBackWindow.h"

#include <nlohmann/json.hpp>

namespace app {

Autopilot::Autopilot(std::ostream& out) : pilot_(out) {
    // Most pressing first: customers waiting at a counter, then spending what the wallet
    // covers, then the factory's crates and pickups, then the chocolate in hand to the shelves;
    // the garden, which always has a crate to fill, comes last, and waiting at the counter only
    // when nothing else can be done with the chocolate in hand.
    auto market = std::make_unique<MarketStep>(MarketStep::Role::Serve);
    market_ = market.get();
    steps_.push_back({std::move(market)});
    auto shop = std::make_unique<ShopStep>();
    shop_ = shop.get();
    steps_.push_back({std::move(shop)});
    steps_.push_back({std::make_unique<FactoryStep>()});
    steps_.push_back({std::make_unique<MarketStep>(MarketStep::Role::Stock)});
    steps_.push_back({std::make_unique<GardenStep>()});
    steps_.push_back({std::make_unique<CounterWaitStep>()});
}

bool Autopilot::finished() const {
    return shop_->finished();
}

Autopilot::~Autopilot() = default;

void Autopilot::BeforeFrame(double playTime) {
    pilot_.SetNow(playTime);
    if (!pilot_.Resolve())
        return;
    if (!started_) {
        started_ = true;
        pilot_.Note("play started");
    }
    for (Entry& e : steps_) {
        if (!e.resolved)
            e.resolved = e.step->Resolve();
        if (e.resolved)
            e.step->Observe(pilot_);
    }
    pilot_.FinishTap();
    if (finished())
        return;
    // Back from time away, the welcome card covers the joystick until its gold is collected.
    if (game::WindowMgr::Instance().IsOpen("WelcomeBackWindow")) {
        pilot_.Lift();
        phase_ = "collecting the time away";
        const game::WelcomeBackWindow* welcome = game::WelcomeBackWindow::Instance();
        if (welcome && !welcome->collecting)
            HiringPanel::TapOn(pilot_, welcome->collectBtn);
        return;
    }
    AutopilotStep* took = nullptr;
    for (Entry& e : steps_) {
        if (e.resolved && e.step->Play(pilot_)) {
            took = e.step.get();
            phase_ = e.step->Phase();
            break;
        }
    }
    if (last_ && last_ != took)
        last_->Yielded();
    last_ = took;
    if (!took) {
        pilot_.Lift();
        phase_ = "done";
    }
}

nlohmann::json Autopilot::Dump() const {
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < pilot_.milestoneCount(); ++i) {
        const Pilot::Milestone& m = pilot_.milestones()[i];
        list.push_back({{"time", m.time}, {"event", m.text.data()}});
    }
    nlohmann::json steps = nlohmann::json::array();
    for (const Entry& e : steps_)
        steps.push_back(e.step->Phase());
    return {{"phase", phase_},
            {"steps", steps},
            {"milestones", list},
            {"served", market_->served()},
            {"purchases", shop_->purchases()},
            {"longestGapBetweenPurchases", shop_->longestGap()},
            {"finished", finished()}};
}

} // namespace app
