#pragma once

#include "game/market/ChocolateFlight.h"

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <array>
#include <vector>

namespace engine {
class Animator;
class Collider;
class NavMeshAgent;
class ParticleSystem;
class Text;
} // namespace engine

namespace game {

enum class CustomerSearchCdt : int { Chocolate = 0, Counter = 1, Home = 2 };
enum class CustomerHandCdt : int { None = 0, Carry = 1, full = 2 };
enum class CustomerFace : int { None = 0, Happy = 1, Sad = 2 };
const char* ToString(CustomerSearchCdt c);
const char* ToString(CustomerHandCdt c);
const char* ToString(CustomerFace c);

// One customer: looks for a stocked shelf of the kind it wants, is handed its chocolate there,
// queues at a counter, is served, pays and walks out to be put back in the pool. A customer
// that finds nothing of its kind leaves disappointed, and so does one that has waited too long
// without getting any further, so that nobody stands in the market for ever.
class CustomerControl : public engine::Component {
public:
    static constexpr int CustomerLayer = 3;
    static constexpr float MarketBoundaryZ = 5.0f;
    static constexpr float ExitRadius = 3.0f;
    // Seconds without getting any further (a piece, a queue place, a step up the queue) before a
    // customer gives up and leaves; as long again on the way out before it is put away where it
    // stands.
    static constexpr float GiveUpSeconds = 120.0f;
    static inline const glm::vec3 ExitPoint{35.0f, 0.0f, 0.0f};

    int NeedBh = 0;
    int NeedNum = 2;
    int chocolateBh = 0;
    int chocolateMaxNum = 0;
    int chocolateNowNum = 0;
    int GiveMoneyNum = 0;
    CustomerSearchCdt customerSearchCdt = CustomerSearchCdt::Chocolate;
    CustomerHandCdt customerHandCdt = CustomerHandCdt::None;
    CustomerFace customerFace = CustomerFace::None;
    float nowNum = 0.0f;
    float speed = 1.0f;
    std::array<float, 3> TimeList{3.0f, 5.0f, 5.0f};
    float nextNum = 50.0f;
    int waitTimes = 0;
    engine::GameObject* DialogNeed = nullptr;
    std::vector<engine::GameObject*> DialogNeedList;
    engine::Text* DialogNeedNum = nullptr;
    engine::GameObject* DialogPoint = nullptr;
    engine::GameObject* ChocolateEndF = nullptr;
    std::vector<engine::GameObject*> ChocolateEnd;
    engine::ParticleSystem* happy = nullptr;
    engine::ParticleSystem* sad = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    engine::Animator* animator = nullptr;
    // Seconds since the customer last got any further; it gives up at GiveUpSeconds.
    float waited = 0.0f;
    bool gaveUp = false;

    // The customer behind a collider: layer 3, tag "Customer".
    static CustomerControl* Of(const engine::Collider* other);

    std::string TypeName() const override { return "CustomerControl"; }
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Dump(nlohmann::json& out) const override;

    // The need (kind and count) the manager gives a new or reused customer.
    void ChangeNeed(int _NeedBh, int _NeedNum);
    void StopPy();
    // A shelf hands over one piece from its slot `startPos`.
    void GetChocolate(engine::GameObject* startPos);
    // The queue sends the customer to its place `now`.
    void SetDis(engine::GameObject* now);
    void ReSetUI();
    // Served (or given up): on the way out, with the face it leaves with.
    void GoHome();
    // Back to a fresh customer, and back to the pool.
    void RecycleCustomer();
    void Init();
    // Finds the dialog, the faces and the hand slots (and each slot's looks) ahead of the
    // customer's first walk in, so the frame it starts in looks nothing up. Changes nothing the
    // customer shows.
    void LookUpParts();

private:
    // The parts, and the faces switched off, the first time the customer is set up.
    void FindParts();
    void WalkTo(const glm::vec3& target);
    void Search();
    void GiveUp();
    bool HandsFull() const { return customerHandCdt == CustomerHandCdt::full; }

    ChocolateFlights flights_;
    engine::GameObject* place_ = nullptr; // the queue place last given
    bool found_ = false;
    bool lookedUp_ = false;
};

} // namespace game
