#pragma once

#include "app/headless/autopilot/AutopilotStep.h"
#include "app/headless/autopilot/HiringPanel.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {
class GameObject;
}

namespace game {
class CounterOne;
class CounterUnLockTrigger;
class DisplayGoodsControl;
class FactoryControl;
class UpgradeStation;
} // namespace game

namespace app {

// Spending: every frame it lists what is for sale now (the next tree, the next line, station
// and counter levels, shelves, counters, hires and worker levels on the hiring panel) and buys
// the cheapest, on its pad through the joystick or on the panel through its buttons, waiting
// until the wallet covers it. A first worker of a kind counts for less than its price, since it
// works for good. A seller frees the hands from the counter, which is worth more than anything
// else on sale but costs ten times as much: once the first farmer and porter are at work, a
// bought counter without a seller is saved for, part of every coin earned set aside until the
// seller can be hired, the rest spent as before. When nothing is left to buy anywhere it says
// so and the run is over.
class ShopStep : public AutopilotStep {
public:
    // A pad that has not sold in this long while stood on is left for a while.
    static constexpr double GiveUpSeconds = 30.0;
    static constexpr double RetrySeconds = 120.0;
    // A pad that takes nothing for this long while the wallet covers it has stopped charging:
    // stepping off and on again starts it once more.
    static constexpr double StallSeconds = 3.0;
    // A first worker of a kind counts at this fraction of its price.
    static constexpr int FirstWorkerWorth = 4;
    // While saving for a seller, this share of the gold held when saving starts and of every
    // coin earned after is set aside for the seller.
    static constexpr int SetAsideParts = 3;
    static constexpr int SetAsideOf = 5;

    bool Resolve() override;
    void Observe(Pilot& pilot) override;
    bool Play(Pilot& pilot) override;
    const char* Phase() const override;

    // Everything there is to buy has been bought.
    bool finished() const { return finished_; }
    int purchases() const { return purchases_; }
    // The longest play time between two purchases, in seconds.
    double longestGap() const { return longestGap_; }

private:
    enum class What { Tree, Line, Station, Shelf, Counter, CounterLevel, Hire };
    // One thing that can be bought, found once; what it costs and whether it is on sale now
    // are read from the game each frame.
    struct Offer {
        What what = What::Tree;
        engine::GameObject* pad = nullptr;
        game::FactoryControl* line = nullptr;
        game::UpgradeStation* station = nullptr;
        game::DisplayGoodsControl* shelf = nullptr;
        game::CounterOne* counter = nullptr;
        game::CounterUnLockTrigger* counterLevel = nullptr;
        const char* label = "";
        int index = 0; // line, kind, counter or slot number
        int page = 0;  // a hire's page
        double retryAt = 0.0;
    };
    static constexpr size_t MaxOffers = 64;

    void Add(const Offer& offer);
    // Whether it is on sale now (and its price), and whether all of it is bought.
    bool OnSale(const Offer& o, int& price) const;
    bool SoldOut(const Offer& o) const;
    // Changes with every purchase of the offer: a level, a count.
    int Progress(const Offer& o) const;
    glm::vec3 Where(const Offer& o) const;
    void Describe(const Offer& o, bool pending, char* out, size_t size) const;
    // What an offer's price weighs when choosing: the price, less for what is worth more.
    int Weighed(const Offer& o, int price) const;
    // The seller hire worth saving for now, or -1: a seller's slot open (its counter is bought)
    // and nobody hired in it, and no first farmer or porter still waiting to be hired.
    int SellerToSaveFor(const Pilot& pilot) const;
    // Starts, keeps or ends the saving for a seller.
    void Save(Pilot& pilot);
    // What is set aside for the seller being saved for, 0 when none is.
    int SetAside() const;
    // What to buy now, or -1 to wait: the seller saved for once the wallet covers it, else the
    // offer that weighs least, when what is not set aside covers it.
    int Choose(const Pilot& pilot) const;
    void Bought(Pilot& pilot);

    std::array<Offer, MaxOffers> offers_{};
    size_t count_ = 0;
    int current_ = -1;
    int64_t spentAtChoice_ = 0; // the ledger's spending this run when the purchase was chosen
    int progressBefore_ = 0;
    double padSince_ = -1.0;
    double paidAt_ = 0.0;
    int lastPrice_ = 0;
    bool steppingOff_ = false;
    HiringPanel panel_;
    int goal_ = -1; // the seller hire being saved for
    int goalPrice_ = 0;
    int64_t goldAtGoal_ = 0;
    int64_t earnedAtGoal_ = 0; // this run's takings when saving started
    int purchases_ = 0;
    double lastPurchase_ = 0.0;
    double longestGap_ = 0.0;
    bool finished_ = false;
};

} // namespace app
