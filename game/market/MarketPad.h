#pragma once

#include "game/harvest/UnlockPad.h"

#include "engine/core/Component.h"

#include <functional>

namespace engine {
class Text;
}

namespace game {

// A market unlock pad (a shelf's, a counter's): standing still on it pays the price the market
// keeps for it, and a preview of what it buys shows while the player is on it. The owner says
// what the price is now, where a payment is kept and what the purchase does.
class MarketPad : public engine::Component {
public:
    engine::Text* txtMoney = nullptr;
    engine::GameObject* modelA = nullptr;
    UnlockPad pad;

    void OnDisable() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Dump(nlohmann::json& out) const override;

    // Counts the label to what the purchase costs now (an earlier purchase may have changed it).
    void ReSetUI();
    void ReSetUI0();
    void DecreaseMoney() { pad.Tick(); }

protected:
    // The price as the market keeps it now: what is still owed.
    virtual int Price() const = 0;
    // What the purchase on sale costs in all, which the tile's fill measures payments against.
    virtual int FullPrice() const = 0;
    // Finds the label at `labelPath` and the preview, and sets up the payment; the coins fly to
    // `coinsTo`, what the pad buys.
    void InitPad(const char* labelPath, engine::GameObject* preview,
                 const engine::GameObject* coinsTo, std::function<void(int)> onOwedChanged,
                 std::function<void()> onComplete);

private:
    bool started_ = false;
};

} // namespace game
