#pragma once

#include "game/factory/PiecePress.h"
#include "game/factory/UpgradeStation.h"

namespace game {

// A station of a line that presses the pieces passing through it into the line's chocolate
// (the mold and the process station), and is upgraded on its pad like the others.
class PressStation : public UpgradeStation {
public:
    PiecePress press;
    // Played when a piece is finished here; none for a station without smoke.
    engine::GameObject* smokeFx = nullptr;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;

    void Dump(nlohmann::json& out) const override;

protected:
    // The child whose animator holds the press ("mech_5_root"), and the smoke child, if any.
    virtual const char* pressRoot() const = 0;
    virtual const char* smokeChild() const { return nullptr; }
};

} // namespace game
