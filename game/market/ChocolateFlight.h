#pragma once

#include "engine/tween/Tween.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

// The chocolate pieces one holder (a shelf, a customer's hands) is waiting for: each a pooled
// chocolate model thrown along the arc onto one of its slots. The holder counts the piece when
// it is thrown and shows the slot when it lands; a holder that is put away first drops what is
// still in the air, so no landing ever reaches a holder that has moved on.
class ChocolateFlights {
public:
    static constexpr float FlightSeconds = 0.5f;
    static constexpr float TurnSeconds = 0.4f;

    // Room for the pieces in the air at once (a customer's hands hold five), so that a throw
    // grows nothing.
    static constexpr size_t kMostInFlight = 8;
    ChocolateFlights() { flights_.reserve(kMostInFlight); }
    ChocolateFlights(const ChocolateFlights&) = delete;
    ChocolateFlights& operator=(const ChocolateFlights&) = delete;

    // Throws a piece showing look `code` from `start` (world position and rotation) to the slot
    // `target`. With a `parent` the piece rides in the parent's space, so it follows a holder
    // that walks; without one it flies in the world. Without the chocolate template the piece
    // lands at once.
    void Launch(engine::GameObject* parent, int code, const glm::vec3& start,
                const glm::quat& startRotation, engine::GameObject* target,
                std::function<void()> onLand);
    // Every piece still in the air goes back to the pool; their landings never run. The holder
    // calls it when it is reset or destroyed.
    void Drop();
    // Every piece still in the air lands now.
    void LandAll();
    size_t inFlight() const { return flights_.size(); }

private:
    struct Flight {
        engine::GameObject* piece = nullptr;
        engine::TweenPtr arc;
        engine::TweenPtr turn;
    };
    void Landed(engine::GameObject* piece);

    std::vector<Flight> flights_;
};

} // namespace game
