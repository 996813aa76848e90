#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class Component;
class GameObject;
} // namespace engine

namespace app {

// A built-in player that plays through the joystick only: every frame it looks at the scene,
// decides where to go and feeds the same pointer events a finger would. It never moves the
// character itself and never calls into the game's state; it only reads what is there.
class Autopilot {
public:
    explicit Autopilot(std::ostream& out) : out_(out) {}

    // Looks and steers; call before each frame once play has started.
    void BeforeFrame(double playTime);
    const std::vector<std::pair<double, std::string>>& milestones() const { return milestones_; }
    nlohmann::json Dump() const;
    const std::string& phase() const { return phase_; }

private:
    // Walks towards a world point; true once within `tolerance` of it (the finger is lifted).
    bool WalkTo(const glm::vec3& target, float tolerance);
    void Lift();
    void Milestone(const std::string& what);

    engine::GameObject* Player() const;
    glm::vec3 PlayerPosition() const;
    // The first scene component of a type (by its type name) whose dump matches `field` = value.
    static engine::Component* FindComponent(const std::string& type);
    static nlohmann::json Fields(const engine::Component* c);

    std::ostream& out_;
    std::vector<std::pair<double, std::string>> milestones_;
    std::string phase_ = "start";
    double now_ = 0.0;
    double phaseStart_ = 0.0;
    bool pressed_ = false;
    glm::vec2 anchor_{0.0f};
    glm::vec2 lastDrag_{0.0f};
    glm::vec3 treePos_{0.0f};
};

} // namespace app
