/*
 * Runs one customer's visit as a state machine: shelf, counter, exit. Update advances nowNum to
 * the current state's entry in TimeList and then acts; a state entered with nowNum at nextNum acts
 * at its next step instead of waiting first. Calls from outside move the visit on too:
 * GetChocolate fills the hands, SetDis gives a queue place and GoHome ends the visit. Beside this,
 * waited measures the time without progress and forces a stuck customer out. Customers are pooled,
 * so Init has to undo what a visit changed before the object is used again.
 */
#include "game/market/CustomerControl.h"

#include "game/factory/ChocolateEndControl.h"
#include "game/market/CustomerMgr.h"
#include "game/market/MarketMgr.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <string>

namespace game {

namespace {

const std::string kCarrying = "carrying";
const std::string kSpeed = "speed";
const glm::vec3 kFacingCamera{50.0f, 0.0f, 0.0f};

void Play(engine::ParticleSystem* fx, bool on) {
    if (!fx)
        return;
    if (on)
        fx->Play();
    else
        fx->Stop();
}

} // namespace

const char* ToString(CustomerSearchCdt c) {
    switch (c) {
    case CustomerSearchCdt::Chocolate:
        return "Chocolate";
    case CustomerSearchCdt::Counter:
        return "Counter";
    case CustomerSearchCdt::Home:
        return "Home";
    }
    return "?";
}

const char* ToString(CustomerHandCdt c) {
    switch (c) {
    case CustomerHandCdt::None:
        return "None";
    case CustomerHandCdt::Carry:
        return "Carry";
    case CustomerHandCdt::full:
        return "full";
    }
    return "?";
}

const char* ToString(CustomerFace c) {
    switch (c) {
    case CustomerFace::None:
        return "None";
    case CustomerFace::Happy:
        return "Happy";
    case CustomerFace::Sad:
        return "Sad";
    }
    return "?";
}

// Layer and tag are both tested before the component lookup, so other colliders give null without
// a search.
CustomerControl* CustomerControl::Of(const engine::Collider* other) {
    if (!other || !other->gameObject())
        return nullptr;
    const engine::GameObject* go = other->gameObject();
    if (go->layer != CustomerLayer || go->tag != "Customer")
        return nullptr;
    return go->GetComponent<CustomerControl>();
}

// Kept apart from LookUpParts, which the pool may already have run on a spare customer: the faces
// still have to be stopped once, and found_ tells ChangeNeed that the setup has begun.
void CustomerControl::FindParts() {
    if (found_)
        return;
    found_ = true;
    LookUpParts();
    StopPy();
}

void CustomerControl::LookUpParts() {
    if (lookedUp_)
        return;
    lookedUp_ = true;
    engine::GameObject* go = gameObject();
    go->Reserve(ChocolateFlights::kMostInFlight, 0); // the pieces flying into its hands
    DialogNeed = go->Find("Dialog");
    DialogNeedList.clear();
    if (engine::GameObject* list = go->Find("Dialog/dialogBG/List"))
        for (auto& icon : list->children())
            DialogNeedList.push_back(icon.get());
    engine::GameObject* happyGo = go->Find("EmojiHappy");
    engine::GameObject* sadGo = go->Find("EmojiDisappointed");
    happy = happyGo ? happyGo->GetComponent<engine::ParticleSystem>() : nullptr;
    sad = sadGo ? sadGo->GetComponent<engine::ParticleSystem>() : nullptr;
    DialogPoint = go->Find("dialog_root");
    agent = GetComponent<engine::NavMeshAgent>();
    animator = GetComponent<engine::Animator>();
    ChocolateEndF = go->Find("ChocolateEndF");
    // The order of the children is the order in which the hands fill, since GetChocolate uses the
    // piece count as the index into this list.
    ChocolateEnd.clear();
    if (ChocolateEndF)
        for (auto& slot : ChocolateEndF->children())
            ChocolateEnd.push_back(slot.get());
    for (engine::GameObject* slot : ChocolateEnd)
        if (auto* look = slot->GetComponent<ChocolateEndControl>())
            look->FindLooks();
}

void CustomerControl::Start() {
    FindParts();
    Init();
    ReSetUI();
}

void CustomerControl::OnDestroy() {
    flights_.Drop();
}

// Runs both at the first start and on recycling. Flights are dropped before the slots are hidden,
// because a landing callback shows its slot and would undo the hiding. ReSetUI comes last, as it
// reads the state, kind and counts set here and opens the need dialog again.
void CustomerControl::Init() {
    FindParts();
    flights_.Drop();
    if (DialogNeed)
        DialogNeed->SetActive(false);
    if (DialogPoint)
        DialogPoint->SetActive(false);
    for (engine::GameObject* icon : DialogNeedList)
        icon->SetActive(false);
    for (engine::GameObject* slot : ChocolateEnd)
        slot->SetActive(false);
    customerFace = CustomerFace::None;
    chocolateNowNum = 0;
    chocolateBh = NeedBh;
    chocolateMaxNum = NeedNum;
    customerHandCdt = CustomerHandCdt::None;
    customerSearchCdt = CustomerSearchCdt::Chocolate;
    if (animator)
        animator->SetBool(kCarrying, false);
    waitTimes = 0;
    // Kind 2 gives look 5 (2 * 2 + 1). GetChocolate passes the same number for the flying piece,
    // so the two formulas must change together.
    for (engine::GameObject* slot : ChocolateEnd)
        if (auto* look = slot->GetComponent<ChocolateEndControl>())
            look->OnStart(2 * chocolateBh + 1);
    nowNum = 0.0f;
    waited = 0.0f;
    gaveUp = false;
    place_ = nullptr;
    if (agent)
        agent->ResetPath();
    // The payment is fixed by the need, not by the pieces in hand: kind 2 with 3 pieces gives 2 *
    // 3 * 10 = 60.
    GiveMoneyNum = chocolateBh * chocolateMaxNum * 10;
    ReSetUI();
}

// The need is stored twice: NeedBh and NeedNum survive Init, which copies them into the working
// values. The pieces in hand are not cleared here, so a reused customer relies on the Init done
// when it was recycled.
void CustomerControl::ChangeNeed(int _NeedBh, int _NeedNum) {
    NeedBh = _NeedBh;
    NeedNum = _NeedNum;
    chocolateBh = _NeedBh;
    chocolateMaxNum = _NeedNum;
    if (!found_)
        return; // a customer that has not started takes its need in its own start
    for (engine::GameObject* slot : ChocolateEnd)
        if (auto* look = slot->GetComponent<ChocolateEndControl>())
            look->OnStart(2 * chocolateBh + 1);
    GiveMoneyNum = chocolateBh * chocolateMaxNum * 10;
    ReSetUI();
}

void CustomerControl::StopPy() {
    Play(happy, false);
    Play(sad, false);
}

// Only the shelf and exit states redraw anything; at the counter the dialog stays as the last
// shelf update left it.
void CustomerControl::ReSetUI() {
    if (customerSearchCdt == CustomerSearchCdt::Chocolate) {
        for (engine::GameObject* icon : DialogNeedList)
            icon->SetActive(false);
        // Kinds count from 1 and icons from 0, so kind 1 shows icon 0. Kind 0 would wrap to a huge
        // index, which the test below rejects.
        const size_t i = static_cast<size_t>(chocolateBh - 1);
        if (chocolateBh >= 1 && i < DialogNeedList.size()) {
            engine::GameObject* icon = DialogNeedList[i];
            icon->SetActive(true);
            engine::GameObject* numGo = icon->Find("num");
            DialogNeedNum = numGo ? numGo->GetComponent<engine::Text>() : nullptr;
            if (DialogNeedNum)
                DialogNeedNum->text =
                    std::to_string(chocolateNowNum) + "/" + std::to_string(chocolateMaxNum);
        }
        if (DialogNeed)
            DialogNeed->SetActive(true);
    } else if (customerSearchCdt == CustomerSearchCdt::Home) {
        for (engine::GameObject* icon : DialogNeedList)
            icon->SetActive(false);
        // Served with everything it wanted: happy. Anything else, a customer that gave up
        // with its hands full included, leaves disappointed.
        if (HandsFull() && !gaveUp) {
            Play(happy, true);
            Play(sad, false);
            customerFace = CustomerFace::Happy;
        } else {
            Play(sad, true);
            Play(happy, false);
            customerFace = CustomerFace::Sad;
        }
        if (DialogNeed)
            DialogNeed->SetActive(false);
    }
}

void CustomerControl::GetChocolate(engine::GameObject* startPos) {
    if (!startPos)
        return;
    // The slot is taken before the count goes up: with a need of 2, the first piece goes to slot 0
    // and shows "1/2", the second to slot 1 and shows "2/2". A piece without a slot left still
    // counts.
    const size_t slot = static_cast<size_t>(chocolateNowNum);
    engine::GameObject* target = slot < ChocolateEnd.size() ? ChocolateEnd[slot] : nullptr;
    flights_.Launch(gameObject(), 2 * chocolateBh + 1, startPos->transform().position(),
                    startPos->transform().rotation(), target, [target] {
                        if (target)
                            target->SetActive(true);
                    });
    ++chocolateNowNum;
    ReSetUI();
    // The hands count as full from the launch of the last piece, not from its landing.
    customerHandCdt =
        chocolateNowNum >= chocolateMaxNum ? CustomerHandCdt::full : CustomerHandCdt::Carry;
    if (animator)
        animator->SetBool(kCarrying, true);
    waited = 0.0f;
}

void CustomerControl::SetDis(engine::GameObject* now) {
    if (!now)
        return;
    // A new place (the first one, or one step up the queue) is a step further.
    if (now != place_) {
        place_ = now;
        waited = 0.0f;
    }
    WalkTo(now->transform().position());
}

void CustomerControl::WalkTo(const glm::vec3& target) {
    if (agent)
        agent->SetDestination(target);
}

// The timer starts at nextNum (50, above the 5 of the exit state), so the walk out begins at the
// next step.
void CustomerControl::GoHome() {
    customerSearchCdt = CustomerSearchCdt::Home;
    nowNum = nextNum;
    waited = 0.0f;
    ReSetUI();
}

void CustomerControl::GiveUp() {
    // Set before GoHome, whose redraw reads it to choose the sad face even when the hands are
    // full.
    gaveUp = true;
    // Out of every queue and stack list first, so nobody serves or hands anything to it.
    if (MarketMgr::Exists())
        MarketMgr::Instance().ForgetCustomer(this);
    GoHome();
}

// The market must let go of the customer before it is reset and parked, or a queue or list could
// still point at a pooled object. Init also puts the state back to Chocolate, so Update returns
// right after calling this.
void CustomerControl::RecycleCustomer() {
    if (MarketMgr::Exists())
        MarketMgr::Instance().ForgetCustomer(this);
    Init();
    if (CustomerMgr::Exists())
        CustomerMgr::Instance().RemoveCustomer(gameObject());
}

// Stocked shelves come first; an empty shelf of the right kind is only a place to walk to and
// wait. A search that finds stock does not clear waitTimes, so the two empty searches need not
// follow each other.
void CustomerControl::Search() {
    MarketMgr& market = MarketMgr::Instance();
    if (engine::GameObject* stocked = market.GetChocolateBh2GoodsPos(chocolateBh)) {
        WalkTo(stocked->transform().position());
        return;
    }
    engine::GameObject* shelf = market.GetChocolateBh2GoodsPosNull(chocolateBh);
    if (!shelf)
        return; // no shelf of its kind is bought: it waits where it is
    if (chocolateNowNum > 0) {
        // Part of its need in hand: it waits for stock where it stands.
        waitTimes = 0;
        return;
    }
    WalkTo(shelf->transform().position());
    if (transform().position().z < MarketBoundaryZ) {
        ++waitTimes;
        if (waitTimes >= 2) {
            // Two empty searches inside the market: it leaves disappointed.
            customerSearchCdt = CustomerSearchCdt::Home;
            nowNum = nextNum;
            waited = 0.0f;
            ReSetUI();
            waitTimes = 0;
        }
    }
}

void CustomerControl::Update() {
    const float dt = engine::Time::deltaTime();
    // The rotation is set anew each frame because the dialogs are children and would otherwise
    // turn with the customer.
    if (DialogNeed && DialogNeed->activeSelf())
        DialogNeed->transform().SetEulerAngles(kFacingCamera);
    if (DialogPoint && DialogPoint->activeSelf())
        DialogPoint->transform().SetEulerAngles(kFacingCamera);
    if (animator && agent)
        animator->SetFloat(
            kSpeed, agent->speed > 0.0f ? glm::length(agent->velocity()) / agent->speed : 0.0f);

    // Checked before the state step and counted in plain seconds, without the speed factor that
    // the state timers use.
    waited += dt;
    if (waited >= GiveUpSeconds) {
        if (customerSearchCdt == CustomerSearchCdt::Home) {
            // It could not get out: put away where it stands rather than left standing.
            RecycleCustomer();
            return;
        }
        // Execution goes on into the switch, where the Home state heads for the exit in this same
        // frame.
        GiveUp();
    }

    switch (customerSearchCdt) {
    case CustomerSearchCdt::Chocolate:
        if (nowNum < TimeList[0]) {
            nowNum += speed * dt;
            // Full hands are noticed while the timer runs, so the customer does not wait for its
            // next search. The counter state then asks for a queue place at its first step.
            if (HandsFull()) {
                customerSearchCdt = CustomerSearchCdt::Counter;
                nowNum = nextNum;
            }
        } else {
            // Cleared before Search, because clearing it afterwards would wipe the nextNum set
            // there and delay the walk out by a full wait.
            nowNum = 0.0f;
            Search(); // may send it home with its timer at nextNum
        }
        break;
    case CustomerSearchCdt::Counter:
        if (nowNum < TimeList[1]) {
            nowNum += speed * dt;
        } else {
            // Asked again after each wait; this state ends only through GoHome, by being served or
            // by giving up.
            MarketMgr::Instance().GetChechOutPos(this);
            nowNum = 0.0f;
        }
        break;
    case CustomerSearchCdt::Home:
        if (nowNum < TimeList[2]) {
            nowNum += speed * dt;
            // A customer that left for lack of stock but now holds part of its need turns back to
            // search for the rest. One that gave up keeps walking.
            if (customerHandCdt == CustomerHandCdt::Carry && !gaveUp) {
                customerSearchCdt = CustomerSearchCdt::Chocolate;
                nowNum = nextNum;
            }
        } else {
            const glm::vec3 p = transform().position();
            // Height is ignored. At (33, 0, 2) the distance to the exit is about 2.83, within the
            // radius of 3, so the customer is recycled.
            const glm::vec2 away{p.x - ExitPoint.x, p.z - ExitPoint.z};
            nowNum = 0.0f;
            if (glm::length(away) > ExitRadius) {
                WalkTo(ExitPoint);
            } else {
                RecycleCustomer();
                return;
            }
        }
        break;
    }
}

void CustomerControl::Dump(nlohmann::json& out) const {
    out["NeedBh"] = NeedBh;
    out["NeedNum"] = NeedNum;
    out["chocolateBh"] = chocolateBh;
    out["chocolateMaxNum"] = chocolateMaxNum;
    out["chocolateNowNum"] = chocolateNowNum;
    out["GiveMoneyNum"] = GiveMoneyNum;
    out["customerSearchCdt"] = ToString(customerSearchCdt);
    out["customerHandCdt"] = ToString(customerHandCdt);
    out["customerFace"] = ToString(customerFace);
    out["nowNum"] = nowNum;
    out["waitTimes"] = waitTimes;
    out["waited"] = waited;
    out["gaveUp"] = gaveUp;
    out["flying"] = flights_.inFlight();
}

} // namespace game
