#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace game {

class CounterOne;
class CustomerControl;

// The checkout area: its two counters, their customer queues (three places each, counter 0's
// filled first) and their views.
class CounterControl : public engine::Component {
public:
    static constexpr int QueueMax = 3;

    std::vector<engine::GameObject*> counterSum;
    std::vector<CounterOne*> counterOnes;
    std::vector<engine::GameObject*> CustomerPos1;
    std::vector<engine::GameObject*> CustomerPos2;
    std::vector<CustomerControl*> customerControl1;
    std::vector<CustomerControl*> customerControl2;
    int Pos1Now = 0;
    int Pos2Now = 0;

    std::string TypeName() const override { return "CounterControl"; }
    void Start() override;
    void Dump(nlohmann::json& out) const override;

    // Recomputes both counters' conditions from the counter level and redraws them.
    void SetView();
    // Queues the customer and gives it its place; none when it is queued already, no counter
    // is bought or every queue is full.
    engine::GameObject* GetCustomerPos(CustomerControl* customerControl);
    // Sends every queued customer to its place.
    void SetQuenePos();
    // Takes the front customer of queue `bh` (0 or 1) out and sends it home.
    CustomerControl* RemoveCustomerPos(int bh);
    CustomerControl* GetTop(int bh) const;
    bool IsQueued(const CustomerControl* customer) const;
    // The customer is gone for good: out of its queue and out of the work zones.
    void Forget(const CustomerControl* customer);

private:
    void FindCounters();
    std::vector<CustomerControl*>* Queue(int bh);
    const std::vector<CustomerControl*>* Queue(int bh) const;
    engine::GameObject* Enqueue(int bh, CustomerControl* customer);

    bool found_ = false;
};

} // namespace game
