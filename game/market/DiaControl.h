#pragma once

#include "engine/core/Component.h"

namespace game {

// A speech bubble that shows for a few seconds when asked, turned towards the camera.
class DiaControl : public engine::Component {
public:
    bool CanShow = false;
    float nowTime = 0.0f;
    float maxTime = 3.0f;
    float onceTime = 1.0f;

    std::string TypeName() const override { return "DiaControl"; }
    void Start() override;
    void Update() override;
    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

    void ToShow();
};

} // namespace game
