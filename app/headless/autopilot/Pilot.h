#pragma once

#include "engine/nav/NavMeshScene.h"

#include <glm/glm.hpp>

#include <array>
#include <cstddef>
#include <iosfwd>

namespace game {
class PlayerControl;
}

namespace app {

// What the autopilot's steps share: the one finger on the joystick, the character they steer,
// the clock and the list of milestones. Steps read the game; they act only through here.
class Pilot {
public:
    // A milestone's text is kept in place, so noting one allocates nothing.
    struct Milestone {
        double time = 0.0;
        std::array<char, 72> text{};
    };
    static constexpr size_t MaxMilestones = 256;
    static constexpr size_t MaxKeepOuts = 8;

    // The way's corners get their room at once, so no walk allocates.
    explicit Pilot(std::ostream& out) : out_(out) { path_.corners.reserve(MaxCorners); }
    static constexpr size_t MaxCorners = 256;

    // False until the player's character is there to steer.
    bool Resolve();
    game::PlayerControl* player() const { return player_; }
    glm::vec3 PlayerPosition() const;

    // Walks towards a world point along the navigation mesh, round walls, shelves and machines;
    // true once within `tolerance` of it (the finger is lifted).
    bool WalkTo(const glm::vec3& target, float tolerance);
    // Takes the finger off the joystick: the character stops.
    void Lift();
    // Taps a point of the screen (pixels, origin bottom left) with a second finger: pressed this
    // frame, released the next. The joystick finger is lifted first, as a player's would be.
    // False while the last tap is still pressed.
    bool Tap(const glm::vec2& pixels);
    bool tapping() const { return tapPressed_; }
    // Releases a tap pressed last frame; the autopilot calls it before any step plays.
    void FinishTap();

    // Ground rectangles (x, z) the walks go round rather than through: a pickup's zone hands
    // chocolate to whoever walks across it. Slot `i` is kept until set again.
    void SetKeepOut(size_t i, const glm::vec2& min, const glm::vec2& max, bool active);

    double now() const { return now_; }
    void SetNow(double t) { now_ = t; }
    // Prints "autopilot <time> s  <text>" and keeps it; printf-style.
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const Milestone* milestones() const { return milestones_.data(); }
    size_t milestoneCount() const { return milestoneCount_; }

private:
    // Plans a new way to `target` on the navigation mesh, from where the character stands.
    void Plan(const glm::vec3& target);
    glm::vec3 NextWaypoint(const glm::vec3& target);
    // `next`, or a corner round the first keep-out rectangle the way to it would cross.
    glm::vec3 AroundKeepOuts(const glm::vec3& next) const;
    void Steer(const glm::vec3& towards, float distanceLeft);

    std::ostream& out_;
    game::PlayerControl* player_ = nullptr;
    double now_ = 0.0;
    bool pressed_ = false;
    glm::vec2 anchor_{0.0f};
    glm::vec2 lastDrag_{0.0f};
    // The way being walked; its corners keep their room, so planning again allocates nothing.
    engine::NavMeshPath path_;
    size_t corner_ = 0;
    glm::vec3 planned_{0.0f};
    bool hasPlan_ = false;
    double plannedAt_ = -1.0;
    glm::vec3 progressMark_{0.0f};
    double progressAt_ = 0.0;
    double sidestepUntil_ = -1.0;
    float sidestepSign_ = 1.0f;
    glm::vec2 nearMark_{0.0f}; // the way left when the character last moved
    double nearAt_ = 0.0;
    bool tapPressed_ = false;
    glm::vec2 tapAt_{0.0f};
    struct KeepOut {
        glm::vec2 min{0.0f}, max{0.0f};
        bool active = false;
    };
    std::array<KeepOut, MaxKeepOuts> keepOuts_{};
    std::array<Milestone, MaxMilestones> milestones_{};
    size_t milestoneCount_ = 0;
};

} // namespace app
