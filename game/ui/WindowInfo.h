#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>

namespace game {

enum class WindowType : int { Normal = 0, Modal = 1, Tips = 2, System = 3 };
enum class OpenAnimType : int {
    None = 0,
    Position = 1,
    Scale = 2,
    Alpha = 3,
    ScaleAndAlpha = 4,
    Custom = 5
};
enum class UIMaskState : int { None = 0, Use = 1 };

const char* ToString(WindowType t);
const char* ToString(OpenAnimType t);

// How a window is shown: its canvas layer, its opening and closing animations, whether it
// dims what lies behind it or closes when tapped outside, and its group. Set on the template.
class WindowInfo : public engine::Component {
public:
    WindowType windowType = WindowType::Normal;
    OpenAnimType openAnimType = OpenAnimType::None;
    OpenAnimType closeAnimType = OpenAnimType::None;
    float animTime = 0.3f;
    bool closeOnEmpty = false;
    bool mask = false;
    glm::vec3 defaultPos{0.0f};
    glm::vec3 openPos{0.0f};
    int group = 0;

    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;
};

} // namespace game
