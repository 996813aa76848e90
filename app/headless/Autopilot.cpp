/*
 * Plays the first steps of the game by steering one virtual finger. BeforeFrame is a state machine
 * over `phase_`: it walks to the tree, waits while it is paid for and chopped, then walks off
 * until the player carries cocoa. What it knows of the scene comes from component positions and
 * JSON dumps, and WalkTo turns a target into pointer events. The finger stays down from one frame
 * to the next, so the anchor and last drag point are kept between calls.
 */
#include "app/headless/Autopilot.h"

#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace app {

namespace {
constexpr float kFullDeflection = 40.0f; // the joystick's reach in pixels
constexpr int kPointer = 7;              // the autopilot's own finger
} // namespace

engine::GameObject* Autopilot::Player() const {
    return game::PlayerMgr::Exists() ? game::PlayerMgr::Instance().Player : nullptr;
}

// Gives the origin when there is no player; BeforeFrame returns before steering in that case.
glm::vec3 Autopilot::PlayerPosition() const {
    engine::GameObject* p = Player();
    return p ? p->transform().position() : glm::vec3(0.0f);
}

engine::Component* Autopilot::FindComponent(const std::string& type) {
    for (engine::Component* c : engine::Engine::Current().components())
        if (!c->destroyed() && c->gameObject()->activeInHierarchy() && c->TypeName() == type)
            return c;
    return nullptr;
}

// A null component gives an empty object, so the value(name, default) reads in BeforeFrame fall
// back to their defaults.
nlohmann::json Autopilot::Fields(const engine::Component* c) {
    nlohmann::json j = nlohmann::json::object();
    if (c)
        c->Dump(j);
    return j;
}

void Autopilot::Milestone(const std::string& what) {
    milestones_.emplace_back(now_, what);
    char line[160];
    // Cuts the printed line at 159 characters; the stored milestone keeps its full text.
    std::snprintf(line, sizeof line, "autopilot %8.2f s  %s", now_, what.c_str());
    out_ << line << "\n";
}

void Autopilot::Lift() {
    if (!pressed_)
        return;
    engine::EventSystem::PointerUp(lastDrag_, kPointer);
    pressed_ = false;
}

bool Autopilot::WalkTo(const glm::vec3& target, float tolerance) {
    const glm::vec3 d = target - PlayerPosition();
    // Distance is measured on the ground plane, so a difference in height does not count.
    const glm::vec2 flat{d.x, d.z};
    const float distance = glm::length(flat);
    // Leaving here also keeps a zero distance away from the division below.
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

void Autopilot::BeforeFrame(double playTime) {
    now_ = playTime;
    if (!Player())
        return;
    auto enter = [&](const std::string& next) {
        phase_ = next;
        phaseStart_ = now_;
    };

    // Not part of the else-if chain below, so the walk begins in the same frame that leaves
    // "start".
    if (phase_ == "start") {
        Milestone("play started");
        enter("to tree");
    }
    engine::Component* tree = FindComponent("cocoaControl");
    const nlohmann::json treeFields = Fields(tree);
    // Remembered, so that "leaving" still has a place to aim from if the tree is no longer found.
    if (tree)
        treePos_ = tree->transform().position();

    if (phase_ == "to tree") {
        if (!tree)
            return; // nothing to buy in this world yet
        // Standing still on the tree's spot pays its price into it.
        if (WalkTo(treePos_ + glm::vec3(0, 0, -1.2f), 0.25f))
            enter("paying");
    } else if (phase_ == "paying") {
        if (treeFields.value("isUnlock", false)) {
            Milestone("bought tree " + std::to_string(treeFields.value("bh", 0)));
            enter("chopping");
        }
    } else if (phase_ == "chopping") {
        // The defaults make missing counts read as 0 of 10, which is not full.
        if (treeFields.value("isFull", false) &&
            treeFields.value("nowBoxNum", 0) >= treeFields.value("BoxNumMax", 10)) {
            Milestone("crate full");
            enter("leaving");
        }
    } else if (phase_ == "leaving") {
        const nlohmann::json carry = Fields(FindComponent("PlayerControl"));
        if (carry.value("playerCondition", std::string()) == "CarryCocoa") {
            Lift();
            Milestone("carrying " + std::to_string(carry.value("cocoaNum", 0)) + " cocoa");
            enter("done");
            return;
        }
        // Arrival is ignored: this phase ends when the cocoa is carried, not when the spot is
        // reached.
        WalkTo(treePos_ + glm::vec3(0, 0, -5.0f), 0.2f);
    }
}

nlohmann::json Autopilot::Dump() const {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [t, what] : milestones_)
        list.push_back({{"time", t}, {"event", what}});
    return {{"phase", phase_}, {"milestones", list}};
}

} // namespace app
