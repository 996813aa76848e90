#pragma once

#include "game/core/SingletonComponent.h"

#include <string>

namespace game {

// The start-up component: sets the run-time options, builds the world manager by manager in a
// fixed order, switches to play, and then carries the engine's frame calls to the managers.
class Launch : public SingletonComponent<Launch> {
public:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void Dump(nlohmann::json& out) const override;

    void InitClient();
    void InitLogic();

    // The start-up step that failed, empty when start-up went through.
    const std::string& failedStep() const { return failedStep_; }

private:
    void WarmUp();
    void StopAt(const char* step);

    std::string failedStep_;
};

} // namespace game
