#pragma once

#include "engine/core/Component.h"

namespace game {

// The roasting volume inside the roaster: every piece passing through comes out roasted.
class roasterControl : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider* other) override;
};

} // namespace game
