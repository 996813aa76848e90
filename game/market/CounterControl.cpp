/*
 * Assigns customers to places at up to two counters and keeps each line in order. GetCustomerPos
 * puts a customer at the back of a queue, RemoveCustomerPos takes the front one out, and Forget
 * removes one from any position; after each change SetQuenePos sends the remaining customers to
 * the place matching their index. A queue's vector order is therefore the order of service.
 * SetView derives what each counter shows from the market's counter level. The counters and places
 * are looked up once, on whichever call needs them first.
 */
#include "game/market/CounterControl.h"

#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/CustomerControl.h"
#include "game/market/MarketMgr.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace game {

namespace {

bool Contains(const std::vector<CustomerControl*>& queue, const CustomerControl* c) {
    return std::find(queue.begin(), queue.end(), c) != queue.end();
}

} // namespace

void CounterControl::Start() {
    FindCounters();
    // The counters may start before or after this; drawing them here too means a bought
    // counter is never left hidden after a restart.
    SetView();
}

void CounterControl::FindCounters() {
    // Start, SetView and GetCustomerPos all come through here, so the order in which they first
    // run does not matter.
    if (found_)
        return;
    found_ = true;
    counterSum.clear();
    counterOnes.clear();
    customerControl1.reserve(QueueMax);
    customerControl2.reserve(QueueMax);
    for (size_t i = 0; i < 2 && i < gameObject()->childCount(); ++i) {
        engine::GameObject* counter = gameObject()->GetChild(i);
        counterSum.push_back(counter);
        // A child without the component still adds a null entry, which keeps the indexes equal to
        // the counter numbers; users of the list check for null.
        counterOnes.push_back(counter->GetComponent<CounterOne>());
        std::vector<engine::GameObject*>& places = i == 0 ? CustomerPos1 : CustomerPos2;
        places.clear();
        if (engine::GameObject* root = counter->Find("UnLock/CustomerPos"))
            for (auto& place : root->children())
                places.push_back(place.get());
    }
}

void CounterControl::SetView() {
    FindCounters();
    const int lv = MarketMgr::Instance().counterLv();
    for (size_t i = 0; i < counterOnes.size(); ++i) {
        CounterOne* one = counterOnes[i];
        if (!one)
            continue;
        const int index = static_cast<int>(i);
        // Level 0 gives Lock and None, level 1 gives UnLock and Lock, level 2 gives UnLock for
        // both.
        one->counterCondition = index < lv    ? CounterCondition::UnLock
                                : index == lv ? CounterCondition::Lock
                                              : CounterCondition::None;
        // A counter still for sale keeps the number it was loaded with, and CounterOne::SetView
        // tests that number.
        if (one->counterCondition == CounterCondition::UnLock)
            one->bh = index;
        one->SetView();
    }
}

std::vector<CustomerControl*>* CounterControl::Queue(int bh) {
    return bh == 0 ? &customerControl1 : bh == 1 ? &customerControl2 : nullptr;
}

const std::vector<CustomerControl*>* CounterControl::Queue(int bh) const {
    return bh == 0 ? &customerControl1 : bh == 1 ? &customerControl2 : nullptr;
}

bool CounterControl::IsQueued(const CustomerControl* customer) const {
    return Contains(customerControl1, customer) || Contains(customerControl2, customer);
}

engine::GameObject* CounterControl::Enqueue(int bh, CustomerControl* customer) {
    // Queue's result is used unchecked, so bh must be 0 or 1 here.
    std::vector<CustomerControl*>& queue = *Queue(bh);
    const std::vector<engine::GameObject*>& places = bh == 0 ? CustomerPos1 : CustomerPos2;
    // Taken before the push, the size is the newcomer's index: with two customers waiting, the
    // third gets places[2].
    const size_t place = queue.size();
    // A queue never holds more customers than its counter has places for.
    if (place >= places.size())
        return nullptr;
    queue.push_back(customer);
    SetQuenePos();
    Pos1Now = static_cast<int>(customerControl1.size());
    Pos2Now = static_cast<int>(customerControl2.size());
    return places[place];
}

engine::GameObject* CounterControl::GetCustomerPos(CustomerControl* customerControl) {
    FindCounters();
    const int lv = MarketMgr::Instance().counterLv();
    // A customer already in a queue is refused, so it cannot hold two places.
    if (lv <= 0 || !customerControl || IsQueued(customerControl))
        return nullptr;
    if (static_cast<int>(customerControl1.size()) < QueueMax)
        return Enqueue(0, customerControl);
    // The second counter is used when the first queue is full: at level 2 with 3 and 1 waiting,
    // the customer gets CustomerPos2[1]; at level 1 it would get nothing.
    if (lv >= 2 && static_cast<int>(customerControl2.size()) < QueueMax)
        return Enqueue(1, customerControl);
    return nullptr;
}

void CounterControl::SetQuenePos() {
    for (size_t i = 0; i < customerControl1.size() && i < CustomerPos1.size(); ++i)
        customerControl1[i]->SetDis(CustomerPos1[i]);
    for (size_t i = 0; i < customerControl2.size() && i < CustomerPos2.size(); ++i)
        customerControl2[i]->SetDis(CustomerPos2[i]);
}

CustomerControl* CounterControl::RemoveCustomerPos(int bh) {
    std::vector<CustomerControl*>* queue = Queue(bh);
    if (!queue || queue->empty())
        return nullptr;
    CustomerControl* front = queue->front();
    // The front leaves the queue before GoHome, so IsQueued already answers false for it during
    // that call.
    queue->erase(queue->begin());
    front->GoHome();
    // Indexes have shifted by one, so the customer who was second is now sent to place 0.
    SetQuenePos();
    Pos1Now = static_cast<int>(customerControl1.size());
    Pos2Now = static_cast<int>(customerControl2.size());
    return front;
}

CustomerControl* CounterControl::GetTop(int bh) const {
    const std::vector<CustomerControl*>* queue = Queue(bh);
    return queue && !queue->empty() ? queue->front() : nullptr;
}

void CounterControl::Forget(const CustomerControl* customer) {
    bool moved = false;
    // Customers are compared by address here, so the one being forgotten is not itself read.
    for (std::vector<CustomerControl*>* queue : {&customerControl1, &customerControl2}) {
        auto it = std::find(queue->begin(), queue->end(), customer);
        if (it != queue->end()) {
            queue->erase(it);
            moved = true;
        }
    }
    Pos1Now = static_cast<int>(customerControl1.size());
    Pos2Now = static_cast<int>(customerControl2.size());
    if (moved)
        SetQuenePos(); // everybody behind moves up
    // The work zones keep their own lists of customers, so a pointer must be cleared there as
    // well, whether or not the customer was queued.
    for (CounterOne* one : counterOnes)
        if (one && one->counterUnLockTrigger)
            one->counterUnLockTrigger->Forget(customer);
}

void CounterControl::Dump(nlohmann::json& out) const {
    out["Pos1Now"] = Pos1Now;
    out["Pos2Now"] = Pos2Now;
    out["places"] = {CustomerPos1.size(), CustomerPos2.size()};
}

} // namespace game
