#pragma once

#include "engine/core/Component.h"

#include <vector>

namespace engine {
class Collider;
class GameObject;
} // namespace engine

namespace game {

class cocoaControl;

// The crate standing by a tree: notices farmers that come for it and hands its contents to the
// first one that is fetching a crate.
class BoxControl : public engine::Component {
public:
    bool isFull = false;
    bool isEmpty = true;
    int nowNum = 0;
    cocoaControl* _cocoaControl = nullptr;
    std::vector<engine::GameObject*> person;
    bool BoxMoveOnce = true;

    std::string TypeName() const override { return "BoxControl"; }
    void Start() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void Dump(nlohmann::json& out) const override;

    void ClearPerson();
};

} // namespace game
