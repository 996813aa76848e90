#include "app/headless/autopilot/Pilot.h"

#include "game/harvest/PlayerControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>

namespace app {

namespace {
constexpr float kFullDeflection = 40.0f; // the joystick's reach in pixels
constexpr int kPointer = 7;              // the autopilot's own finger
} // namespace

bool Pilot::Resolve() {
    if (!player_ && game::PlayerMgr::Exists())
        player_ = game::PlayerMgr::Instance().playerControl;
    return player_ != nullptr;
}

glm::vec3 Pilot::PlayerPosition() const {
    return player_ ? player_->transform().position() : glm::vec3(0.0f);
}

void Pilot::Note(const char* format, ...) {
    Milestone m;
    m.time = now_;
    va_list args;
    va_start(args, format);
    std::vsnprintf(m.text.data(), m.text.size(), format, args);
    va_end(args);
    char line[sizeof m.text + 32];
    std::snprintf(line, sizeof line, "autopilot %8.2f s  %s\n", now_, m.text.data());
    out_ << line;
    if (milestoneCount_ < milestones_.size())
        milestones_[milestoneCount_++] = m;
}

void Pilot::Lift() {
    if (!pressed_)
        return;
    engine::EventSystem::PointerUp(lastDrag_, kPointer);
    pressed_ = false;
}

bool Pilot::WalkTo(const glm::vec3& target, float tolerance) {
    const glm::vec3 d = target - PlayerPosition();
    const glm::vec2 flat{d.x, d.z};
    const float distance = glm::length(flat);
    if (distance <= tolerance) {
        Lift();
        return true;
    }
    if (!pressed_) {
        // The lower middle of the screen is joystick area on every layout.
        const glm::ivec2 screen = engine::UIScreen::Size();
        anchor_ = {screen.x * 0.5f, screen.y * 0.3f};
        engine::EventSystem::PointerDown(anchor_, kPointer);
        pressed_ = true;
    }
    // Full deflection far away, gentler close in so the last step does not overshoot; never
    // below the walking threshold, or the character would only creep.
    const float reach = glm::clamp(distance * 12.0f, 14.0f, kFullDeflection);
    lastDrag_ = anchor_ + flat / distance * reach; // screen up is world +z
    engine::EventSystem::PointerDrag(lastDrag_, kPointer);
    return false;
}

} // namespace app
