/*
 * Declares the component that holds the canvas layers, reached through a static pointer that is
 * null while no root is awake.
 */
#pragma once

#include "game/ui/WindowInfo.h"

#include "engine/core/Component.h"

#include <string>

namespace game {

// The scene's UI root: the four canvas layers windows are sorted into.
class UIRootTwoD : public engine::Component {
public:
    static inline UIRootTwoD* Instance = nullptr;
    engine::GameObject* normalCanvas = nullptr;
    engine::GameObject* modalCanvas = nullptr;
    engine::GameObject* tipCanvas = nullptr;
    engine::GameObject* systemCanvas = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Load(const nlohmann::json& v) override;
    engine::GameObject* CanvasFor(WindowType type) const;

private:
    // Paths searched from the root's own object; a key absent from the data keeps its default.
    std::string normalPath_ = "Normal", modalPath_ = "Modal", tipPath_ = "Tips",
                systemPath_ = "System";
};

} // namespace game
