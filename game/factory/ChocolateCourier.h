#pragma once

namespace engine {
class GameObject;
}

namespace game {

// A hired worker that collects one line's chocolate at its pickup (a porter). The pickup finds
// it on the body that walks into its sign zone.
class ChocolateCourier {
public:
    virtual ~ChocolateCourier() = default;
    // The line (1..5) it works for.
    virtual int CourierLine() const = 0;
    // Its stack has no room left.
    virtual bool CourierFull() const = 0;
    // The slot of its stack the next chocolate lands in.
    virtual engine::GameObject* NextFreeSlot() const = 0;
    // Counts a chocolate of look `code` onto its stack at once (the model lands a little later).
    virtual void IsCarryChocolate(int code) = 0;
};

} // namespace game
