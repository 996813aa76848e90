#pragma once

#include "engine/core/Component.h"

namespace engine {
class Text;
}

namespace game {

class MoldControl;

// A line's buffer where its branch leaves the main belt: it takes in the pieces meant for its
// line (every piece, at the last unlocked line), sends the others on, and lets the pieces it
// holds onto the branch one every 3 s, faster with the line's mold level.
class ContainersControl : public engine::Component {
public:
    int bh = 0;
    engine::Text* numtxt = nullptr;
    int nowNum = 0;
    MoldControl* moldControl = nullptr;
    float chocolateSpeed = 1.0f;
    float maxTime = 3.0f;
    float nowTime = 0.0f;
    float chocolateSpeednow = 1.0f;
    bool shunt = false;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;

    // Puts one held piece at the head of the branch.
    void Release();
    void ReSetUI();

    void Dump(nlohmann::json& out) const override;
};

} // namespace game
