#pragma once

#include "app/headless/autopilot/AutopilotStep.h"
#include "app/headless/autopilot/HiringPanel.h"

#include <array>
#include <cstddef>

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
// the cheapest the wallet covers, on its pad through the joystick or on the panel through its
// buttons. When nothing is left to buy anywhere it says so and the run is over.
class ShopStep : public AutopilotStep {
public:
    // A pad that has not sold in this long while stood on is left for a while.
    static constexpr double GiveUpSeconds = 30.0;
    static constexpr double RetrySeconds = 120.0;
    // A pad that takes nothing for this long while the wallet covers it has stopped charging:
    // stepping off and on again starts it once more.
    static constexpr double StallSeconds = 3.0;
    // A first seller counts at this fraction of its price.
    static constexpr int SellerWorth = 4;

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
    void Describe(const Offer& o, char* out, size_t size) const;
    // What an offer's price weighs when choosing: the price, less for what is worth more.
    int Weighed(const Offer& o, int price) const;
    // The cheapest offer the wallet covers, or -1.
    int Cheapest(const Pilot& pilot) const;
    void Bought(Pilot& pilot);

    std::array<Offer, MaxOffers> offers_{};
    size_t count_ = 0;
    int current_ = -1;
    int price_ = 0;
    int progressBefore_ = 0;
    double padSince_ = -1.0;
    double paidAt_ = 0.0;
    int lastPrice_ = 0;
    bool steppingOff_ = false;
    HiringPanel panel_;
    int purchases_ = 0;
    double lastPurchase_ = 0.0;
    double longestGap_ = 0.0;
    bool finished_ = false;
};

} // namespace app
