#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace game {

class ChocolateCourier;
class PlayerControl;

// A line's pickup at the end of its branch: a rack of 20 slots that the finished pieces fly
// into, and a sign zone where the player and the line's porters are handed one chocolate every
// 0.25 s. Line k only ever hands out kind k; the player gets kinds 2 to 5 only once the market
// sells them.
class DisplayControl : public engine::Component {
public:
    static constexpr float HandOverTick = 0.25f;
    static constexpr float FlightSeconds = 0.5f;
    static constexpr const char* PlayerTick = "MoveChocolate2Player";
    static constexpr const char* PorterTick = "MoveChocolate2Porter";
    // What the rack holds, kept for the next start ("DISPLAYCHOCOLATE" + line).
    static constexpr const char* DISPLAYCHOCOLATE = "DISPLAYCHOCOLATE";

    int nowbh = 0;
    engine::GameObject* production = nullptr;
    std::vector<engine::GameObject*> productionSum;
    engine::Text* numtext = nullptr;
    int nowNum = 0;
    int maxNum = 20;
    PlayerControl* playerControl = nullptr;
    std::vector<ChocolateCourier*> porterControls;
    bool tipOnce = false;
    // Pieces flying from the belt into the rack now, and pieces turned away because it was
    // full when they arrived.
    int inFlight = 0;
    int refusedNum = 0;

    void Start() override;
    void Load(const nlohmann::json& v) override;

    // From the production trigger at the end of the branch.
    void OnTriggerEnterProduction(engine::Collider* other);
    // From the sign-zone trigger.
    void OnTriggerEnterSign(engine::Collider* other);
    void OnTriggerExitSign(engine::Collider* other);

    // Stores one piece arriving from `start` with look `code`.
    void AddChorolate(const glm::vec3& start, int code);
    // Sends the top chocolate flying to the carrier's slot `target`; its look code, or -1 when
    // the rack is empty.
    int DecreaseChorolate(engine::GameObject* target);
    void MoveChocolate2Player();
    void MoveChocolate2Porter();
    bool JudgeMax() const { return nowNum >= maxNum; }
    bool JudgeEmpty() const { return nowNum <= 0; }
    void ReSetUI();

    void Dump(nlohmann::json& out) const override;

private:
    // A chocolate model on its way into the rack or onto a carrier. The flights are kept here
    // so that a tween's callbacks need to carry no more than a pointer to one.
    struct Flight {
        engine::GameObject* model = nullptr; // none: the place is free
        glm::vec3 start{0.0f};
        glm::vec3 end{0.0f};
        engine::GameObject* target = nullptr; // the carrier's slot
        PlayerControl* player = nullptr;      // when the carrier is the player
        int playerSlot = -1;
        bool toRack = false;
    };
    static constexpr size_t MaxFlights = 24;

    Flight* FreeFlight();
    // The rack's count changed: it is shown and stored.
    void CountChanged();
    void Arrived(engine::GameObject* model, Flight* f);
    static void Landed(Flight* f);

    std::array<Flight, MaxFlights> flights_{};
    std::string countKey_; // empty for a rack that belongs to no line
};

} // namespace game
