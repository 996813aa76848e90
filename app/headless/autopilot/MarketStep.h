#pragma once

#include "app/headless/autopilot/AutopilotStep.h"

#include "game/currency/GoldLedger.h"

#include <array>
#include <cstdint>

namespace game {
class CounterOne;
class CounterControl;
class DisplayGoodsControl;
} // namespace game

namespace app {

// The market's share: works a counter while customers queue at it and nobody else serves them,
// and puts the chocolate it carries on the shelves of its kind that have room. It also keeps the
// tally of customers served, from the takings the counters book.
class MarketStep : public AutopilotStep {
public:
    // One step serves, another stocks: a walk to a pickup is not cut short by the first piece
    // handed over, so stocking is asked after the factory.
    enum class Role { Serve, Stock };
    // Holding chocolate no shelf has room for this long is reported once as a state it cannot
    // get out of by itself.
    static constexpr double StuckSeconds = 300.0;
    // A counter whose queue has waited this long without a payment is worked even when a
    // seller is hired for it.
    static constexpr double UnservedSeconds = 20.0;

    explicit MarketStep(Role role) : role_(role) {}
    // After the queue empties it stays this long for the next customer walking up.
    static constexpr double LingerSeconds = 1.5;
    // Queues that never empty would keep the hands at a counter for good: after a stint this
    // long the counter waits while the rest of the play (shopping, stocking, the factory) goes on.
    static constexpr double StintSeconds = 60.0;
    static constexpr double BreakSeconds = 45.0;

    bool Resolve() override;
    void Observe(Pilot& pilot) override;
    bool Play(Pilot& pilot) override;
    const char* Phase() const override;

    int served() const { return served_; }

private:
    enum class Stage { Idle, Serving, Stocking };

    // The bought counter with customers waiting and no seller, -1 when none.
    int CounterToWork(const Pilot& pilot);

    bool Serve(Pilot& pilot);
    bool Stock(Pilot& pilot);

    Role role_;
    game::CounterControl* checkout_ = nullptr;
    std::array<game::CounterOne*, 2> counters_{};
    game::DisplayGoodsControl* shelf_ = nullptr; // the shelf being stocked
    Stage stage_ = Stage::Idle;
    int counter_ = -1;
    double lastQueued_ = -1e9;
    double stintStart_ = -1.0; // serving without a break since
    double breakUntil_ = -1e9;
    int64_t earned_ = 0; // takings seen so far this run
    std::array<game::GoldLedger::Account*, 2> takings_{};
    std::array<int64_t, 2> takingsSeen_{};
    std::array<double, 2> paidAt_{};
    int served_ = 0;
    int nextServedMark_ = 1;
    unsigned kindsStocked_ = 0;   // the kinds whose first stack has been noted
    double roomlessSince_ = -1.0; // holding chocolate with no shelf room since
    bool reportedStuck_ = false;
};

// What is left when no other step has anything to do while the hands hold chocolate no shelf
// has room for: waiting at the first counter, where the customers who empty the shelves pay.
class CounterWaitStep : public AutopilotStep {
public:
    bool Resolve() override;
    bool Play(Pilot& pilot) override;
    const char* Phase() const override { return "market: waiting at the counter"; }

private:
    game::CounterOne* counter_ = nullptr;
};

} // namespace app
