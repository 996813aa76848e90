#include "app/headless/autopilot/GardenStep.h"

#include "app/headless/autopilot/Pilot.h"

#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PlayerControl.h"

#include "engine/core/GameObject.h"

namespace app {

namespace {
// Between the trunk and its crate, inside the tree's base: the tree's pad. The last steps go
// straight towards the trunk, so the character faces it and the axe reaches it.
const glm::vec3 kApproach{0.0f, 0.0f, -1.8f};
const glm::vec3 kChopSpot{0.0f, 0.0f, -1.0f};
// Off the base on the factory's side, so the crate flies onto the back facing the intake.
const glm::vec3 kExit{3.0f, 0.0f, -1.2f};
} // namespace

bool GardenStep::Resolve() {
    if (!game::GardenMgr::Exists() || game::GardenMgr::Instance().cocoaControls.empty())
        return false;
    tree_ = game::GardenMgr::Instance().cocoaControls.front();
    return tree_ != nullptr;
}

game::cocoaControl* GardenStep::RichestTree() const {
    game::cocoaControl* best = nullptr;
    int most = -1;
    for (game::cocoaControl* t : game::GardenMgr::Instance().cocoaControls) {
        if (!t || !t->isUnlock || (t == skipTree_ && now_ < skipUntil_))
            continue;
        const int cocoa = t->nowBoxNum + t->nowCocoaNum;
        if (cocoa > most) {
            most = cocoa;
            best = t;
        }
    }
    return best ? best : game::GardenMgr::Instance().cocoaControls.front();
}

void GardenStep::Yielded() {
    // Another area took the character away: the trip starts again at a tree.
    if (stage_ != Stage::Leaving && stage_ != Stage::Paying)
        stage_ = Stage::ToTree;
}

void GardenStep::Observe(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    // The crate has landed on the back: this trip is over, the next starts at the tree.
    if (stage_ == Stage::Leaving && player->playerCondition == game::PlayerCondition::CarryCocoa) {
        // The first crates are milestones; later ones are the daily round.
        if (++crates_ <= NotedCrates)
            pilot.Note("carrying %d cocoa", player->cocoaNum);
        stage_ = Stage::ToTree;
    }
}

bool GardenStep::Play(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    // Waits for a crate flying onto the back to land before another area takes it on.
    if (stage_ == Stage::Leaving &&
        player->playerCondition == game::PlayerCondition::CarryFlyCocoa) {
        pilot.Lift();
        return true;
    }
    // Busy hands are for the other areas.
    if (player->playerCondition != game::PlayerCondition::CutTree)
        return false;
    now_ = pilot.now();
    if (stage_ == Stage::ToTree)
        tree_ = RichestTree();
    const glm::vec3 treePos = tree_->transform().position();
    switch (stage_) {
    case Stage::ToTree:
        if (pilot.WalkTo(treePos + kApproach, 0.3f))
            stage_ = Stage::Facing;
        return true;
    case Stage::Facing:
        if (!pilot.WalkTo(treePos + kChopSpot, 0.15f))
            return true;
        // Standing still on the tree's spot pays its price into it.
        stage_ = tree_->isUnlock ? Stage::Chopping : Stage::Paying;
        boxSeen_ = tree_->nowBoxNumTrue;
        boxAt_ = pilot.now();
        return true;
    case Stage::Paying:
        if (tree_->isUnlock) {
            pilot.Note("bought tree %d", tree_->bh);
            stage_ = Stage::Chopping;
            boxAt_ = pilot.now();
        }
        return true;
    case Stage::Chopping:
        if (tree_->nowBoxNumTrue != boxSeen_) {
            boxSeen_ = tree_->nowBoxNumTrue;
            boxAt_ = pilot.now();
        }
        // A crate that stops filling while the axe works is left for another tree a while.
        if (pilot.now() - boxAt_ > StalledCrateSeconds) {
            pilot.Note("tree %d's crate stopped filling at %d pods; chopping another", tree_->bh,
                       tree_->nowBoxNum);
            skipTree_ = tree_;
            skipUntil_ = pilot.now() + SkipTreeSeconds;
            stage_ = Stage::ToTree;
            return true;
        }
        if (tree_->isFull && tree_->nowBoxNum >= tree_->BoxNumMax) {
            if (crates_ < NotedCrates)
                pilot.Note("crate full");
            stage_ = Stage::Leaving;
        }
        return true;
    case Stage::Leaving:
        // The crate is handed over when the player leaves the base.
        pilot.WalkTo(treePos + kExit, 0.2f);
        return true;
    }
    return false;
}

const char* GardenStep::Phase() const {
    switch (stage_) {
    case Stage::ToTree:
        return "garden: to tree";
    case Stage::Facing:
        return "garden: facing the tree";
    case Stage::Paying:
        return "garden: paying";
    case Stage::Chopping:
        return "garden: chopping";
    case Stage::Leaving:
        return "garden: leaving";
    }
    return "garden";
}

} // namespace app
