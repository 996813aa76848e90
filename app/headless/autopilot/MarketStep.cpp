#include "app/headless/autopilot/MarketStep.h"

#include "app/headless/autopilot/MarketReads.h"
#include "app/headless/autopilot/Pilot.h"

#include "game/currency/CurrencyMgr.h"
#include "game/harvest/PlayerControl.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/EmploySellerControl.h"

#include "engine/core/GameObject.h"

namespace app {

namespace {
bool CounterBought(const game::CounterOne* c) {
    return c && c->counterCondition == game::CounterCondition::UnLock;
}

// A hired seller works its counter for good.
bool HasSeller(int counter) {
    const game::BattleWindow* hud = game::BattleWindow::Instance();
    if (!hud || counter < 0 || counter >= static_cast<int>(hud->employSellerControls.size()))
        return false;
    return hud->employSellerControls[static_cast<size_t>(counter)]->EmployLv() > 0;
}

// Customers queued at counter `bh`.
size_t Queued(const game::CounterControl* checkout, int bh) {
    return bh == 0 ? checkout->customerControl1.size() : checkout->customerControl2.size();
}

bool ResolveCounters(game::CounterControl*& checkout, std::array<game::CounterOne*, 2>& out) {
    if (!game::MarketMgr::Exists())
        return false;
    checkout = game::MarketMgr::Instance().counterControl;
    if (!checkout || checkout->counterOnes.size() < out.size())
        return false;
    for (size_t i = 0; i < out.size(); ++i)
        if (!(out[i] = checkout->counterOnes[i]))
            return false;
    return true;
}
} // namespace

bool MarketStep::Resolve() {
    if (!ResolveCounters(checkout_, counters_) ||
        game::MarketMgr::Instance().displayGoodsControls.empty())
        return false;
    game::GoldLedger& ledger = game::CurrencyMgr::Instance().ledger;
    takings_[0] = &ledger.Earning("counter0");
    takings_[1] = &ledger.Earning("counter1");
    return true;
}

void MarketStep::Observe(Pilot& pilot) {
    if (role_ != Role::Serve)
        return;
    // Every payment at a counter is one customer served.
    const int64_t earned =
        game::CurrencyMgr::Instance().ledger.Total(game::GoldLedger::Side::Earned, true);
    if (earned == earned_)
        return;
    const int64_t paid = earned - earned_;
    earned_ = earned;
    ++served_;
    if (served_ == 1)
        pilot.Note("first customer served, paid %lld gold", static_cast<long long>(paid));
    else if (served_ >= nextServedMark_ * 10) {
        pilot.Note("%d customers served", served_);
        nextServedMark_ = nextServedMark_ < 5 ? nextServedMark_ + 1 : nextServedMark_ * 2;
    }
}

int MarketStep::CounterToWork(const Pilot& pilot) {
    for (int i = 0; i < static_cast<int>(counters_.size()); ++i) {
        const auto n = static_cast<size_t>(i);
        if (!CounterBought(counters_[n]))
            continue;
        // A queue that has paid nothing for a while is worked, seller or not.
        if (takings_[n]->run != takingsSeen_[n] || Queued(checkout_, i) == 0) {
            takingsSeen_[n] = takings_[n]->run;
            paidAt_[n] = pilot.now();
        }
        // A seller's counter is left to the seller once it pays again: a queue that never
        // empties would otherwise keep the hands at the counter for good.
        const bool stalled = pilot.now() - paidAt_[n] > UnservedSeconds;
        if (HasSeller(i) && !stalled)
            continue;
        if (Queued(checkout_, i) > 0)
            return i;
        // Just served the last one: a moment for whoever walks up next.
        if (i == counter_ && pilot.now() - lastQueued_ < LingerSeconds)
            return i;
    }
    return -1;
}

bool MarketStep::Play(Pilot& pilot) {
    if (pilot.player()->playerCondition == game::PlayerCondition::CarryFlyCocoa)
        return false;
    return role_ == Role::Serve ? Serve(pilot) : Stock(pilot);
}

bool MarketStep::Serve(Pilot& pilot) {
    const int counter = pilot.now() < breakUntil_ ? -1 : CounterToWork(pilot);
    if (counter >= 0 && stintStart_ < 0.0)
        stintStart_ = pilot.now();
    if (counter >= 0 && pilot.now() - stintStart_ > StintSeconds) {
        breakUntil_ = pilot.now() + BreakSeconds;
        stintStart_ = -1.0;
        counter_ = -1;
        stage_ = Stage::Idle;
        return false;
    }
    if (counter < 0)
        stintStart_ = -1.0;
    if (counter >= 0) {
        if (Queued(checkout_, counter) > 0)
            lastQueued_ = pilot.now();
        counter_ = counter;
        stage_ = Stage::Serving;
        // The seller's spot is inside the counter's work zone.
        pilot.WalkTo(counters_[static_cast<size_t>(counter)]->transform().position(), 0.3f);
        return true;
    }
    counter_ = -1;
    stage_ = Stage::Idle;
    return false;
}

bool MarketStep::Stock(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    // Stays at a shelf until it is full or its kind is gone from the stack, then on to the next
    // shelf with room for a kind in the stack.
    if (shelf_ &&
        (shelf_->displayGoodsRoot->JudgeMax() || !player->GetEndChocolatebh2D(2 * shelf_->bh + 1)))
        shelf_ = nullptr;
    if (!shelf_)
        shelf_ = market_reads::ShelfForStack(player, pilot.PlayerPosition());
    if (!shelf_) {
        stage_ = Stage::Idle;
        // Chocolate nobody can take: the hands stay full, the garden waits.
        if (player->nowChocolateNum() <= 0) {
            roomlessSince_ = -1.0;
        } else if (roomlessSince_ < 0.0) {
            roomlessSince_ = pilot.now();
        } else if (!reportedStuck_ && pilot.now() - roomlessSince_ >= StuckSeconds) {
            reportedStuck_ = true;
            pilot.Note("stuck: holding %d chocolate of kind %d, no shelf has room for it",
                       player->nowChocolateNum(), market_reads::CarriedKind(player));
        }
        return false;
    }
    roomlessSince_ = -1.0;
    const int kind = shelf_->bh;
    // The first stack of each kind is a milestone; later ones are the daily round.
    if (stage_ != Stage::Stocking && !(kindsStocked_ & (1u << kind))) {
        kindsStocked_ |= 1u << kind;
        pilot.Note("carrying %d chocolate to the shelves of kind %d", player->nowChocolateNum(),
                   kind);
    }
    stage_ = Stage::Stocking;
    pilot.WalkTo(shelf_->PlayerPos->transform().position(), 0.3f);
    return true;
}

const char* MarketStep::Phase() const {
    switch (stage_) {
    case Stage::Idle:
        return role_ == Role::Serve ? "market: no queue" : "market: nothing to stock";
    case Stage::Serving:
        return "market: serving";
    case Stage::Stocking:
        return "market: stocking";
    }
    return "market";
}

bool CounterWaitStep::Resolve() {
    game::CounterControl* checkout = nullptr;
    std::array<game::CounterOne*, 2> counters{};
    if (!ResolveCounters(checkout, counters))
        return false;
    counter_ = counters[0];
    return true;
}

bool CounterWaitStep::Play(Pilot& pilot) {
    if (market_reads::CarriedKind(pilot.player()) == 0 || !CounterBought(counter_))
        return false;
    pilot.WalkTo(counter_->transform().position(), 0.3f);
    return true;
}

} // namespace app
