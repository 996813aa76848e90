#pragma once

#include "engine/core/Component.h"

namespace game {

// A HUD tip ("Not enough gold!"): it stays for `Time` seconds, then parks itself and frees the
// HUD's slot for its kind so that the tip can be shown again.
class AutoRecycleObj : public engine::Component {
public:
    int bh = 0;
    float Time = 1.5f;

    // The HUD has just taken the tip from the pool.
    void OnStart();
    void RecThis();

    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
