#pragma once

namespace engine {
class GameObject;
}

namespace game {

// A hired worker that stocks shelves (a porter). A shelf's stack finds it on the body that walks
// into the stack's volume and takes its chocolate from the top of its stack.
class ShelfCourier {
public:
    virtual ~ShelfCourier() = default;
    // On its way to a shelf to unload (not loading, not asleep).
    virtual bool Unloading() const = 0;
    // Pieces it carries.
    virtual int CarriedNum() const = 0;
    // The kind (1..5) of its top piece.
    virtual int GetEndChocolatebh2D() const = 0;
    // The slot its top piece shows in, where a piece taken from it starts its flight.
    virtual engine::GameObject* TopSlot() const = 0;
    // Takes the top piece off its stack.
    virtual void RemoveChocolate() = 0;
};

} // namespace game
