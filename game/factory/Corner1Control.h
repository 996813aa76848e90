#pragma once

#include "game/core/BroadcastCallBack.h"

#include "engine/core/Component.h"

namespace game {

// A line's junction on the main belt: shows a bend when its line is the last one unlocked (the
// main belt ends there) and a tee otherwise. Given a volume, it also routes the pieces.
class corner1Control : public engine::Component {
public:
    int bh = 0;
    engine::GameObject* corner1 = nullptr;
    engine::GameObject* corner2 = nullptr;
    bool shunt = false;

    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider* other) override;

    void ReSetUI();
    void OnFactoryLvChange(MsgPayload payload);

    void Dump(nlohmann::json& out) const override;

private:
    bool listening_ = false;
};

} // namespace game
