#include "app/headless/autopilot/FactoryStep.h"

#include "app/headless/autopilot/MarketReads.h"
#include "app/headless/autopilot/Pilot.h"

#include "game/factory/DisplayControl.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/PlayerControl.h"

#include "engine/core/GameObject.h"

namespace app {

namespace {
// Well inside a zone two metres across: anywhere there does.
constexpr float kInsideZone = 0.5f;
// Half the ground size of a pickup's zone.
const glm::vec2 kZoneHalf{1.0f, 1.3f};

bool Carrying(const game::PlayerControl* p) {
    return p->playerCondition == game::PlayerCondition::CarryCocoa;
}
} // namespace

bool FactoryStep::Resolve() {
    if (!game::FactoryMgr::Exists())
        return false;
    const game::FactoryMgr& factory = game::FactoryMgr::Instance();
    if (!factory.factory0Control || factory.FactoryControls.size() < lines_.size())
        return false;
    for (size_t k = 0; k < lines_.size(); ++k) {
        lines_[k] = factory.FactoryControls[k];
        if (!lines_[k] || !lines_[k]->displayControl || !lines_[k]->DisplaySign)
            return false;
    }
    factory_ = factory.Factory;
    intake_ = factory.factory0Control;
    pad_ = intake_->LockPad;
    dropZone_ = intake_->gameObject()->Find("UnlockMachine/dropZone");
    return factory_ && pad_ && dropZone_;
}

void FactoryStep::Observe(Pilot& pilot) {
    // Walks go round the pickups' zones, all but the one being collected from: a zone crossed on
    // the way hands over chocolate the shelves may have no room for.
    for (size_t k = 0; k < lines_.size(); ++k) {
        const engine::GameObject* zone = lines_[k]->DisplaySign;
        const glm::vec3 c = market_reads::PadCentre(zone);
        const bool collecting = stage_ == Stage::Collecting && line_ == static_cast<int>(k) + 1;
        pilot.SetKeepOut(k, {c.x - kZoneHalf.x, c.z - kZoneHalf.y},
                         {c.x + kZoneHalf.x, c.z + kZoneHalf.y},
                         zone->activeInHierarchy() && !collecting);
    }
    // Chocolate may be handed over on the way past a pickup, too.
    if (!firstCollected_ && pilot.player()->nowChocolateNum() > 0) {
        firstCollected_ = true;
        pilot.Note("collected the first chocolate");
    }
    // A walk to a pickup ends when the stack is full, whoever took the frames in between, or
    // when a crate was picked up on the way (walking across a tree's base hands it over).
    if (stage_ == Stage::Collecting &&
        (pilot.player()->SearchChocolateMax() || Carrying(pilot.player())))
        stage_ = Stage::Waiting;
}

int FactoryStep::LineToCollect(const Pilot& pilot) const {
    const game::PlayerControl* player = pilot.player();
    if (player->playerCondition != game::PlayerCondition::CutTree)
        return 0;
    if (crates_ < CratesBeforeCollecting && !firstCollected_)
        return 0;
    // The most valuable kind the shelves have room for; a pickup near full first of all, since
    // it turns every further piece away.
    int best = 0;
    for (int k = static_cast<int>(lines_.size()); k >= 1; --k) {
        const game::FactoryControl* line = lines_[static_cast<size_t>(k - 1)];
        if (line->isLock() || !market_reads::KindSold(k) || !market_reads::KindAskedFor(k))
            continue;
        const int room = market_reads::ShelfRoom(k);
        // Kind 1 before its first shelf: the shelf is free, so the stack has somewhere to go.
        const bool shelfComing = k == 1 && room == 0 && !firstCollected_;
        if (room < WorthCollecting && !shelfComing)
            continue;
        const game::DisplayControl* pickup = line->displayControl;
        if (pickup->nowNum >= pickup->maxNum - WorthCollecting)
            return k;
        if (!best && (pickup->nowNum >= WorthCollecting || !firstCollected_))
            best = k;
    }
    return best;
}

bool FactoryStep::Play(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    const int level = game::FactoryMgr::Instance().FactoryLv();
    if (!factory_->activeInHierarchy())
        return false;
    switch (stage_) {
    case Stage::Waiting:
        if (Carrying(player)) {
            stage_ = level >= 1 ? Stage::Delivering : Stage::ToPad;
            return Play(pilot);
        }
        if (level >= 1 && (line_ = LineToCollect(pilot)) != 0) {
            stage_ = Stage::Collecting;
            carried_ = player->nowChocolateNum();
            lastChange_ = pilot.now();
            return Play(pilot);
        }
        return false;
    case Stage::ToPad:
        // The pad is free: standing on it a moment opens the factory.
        if (pilot.WalkTo(market_reads::PadCentre(pad_), 0.3f))
            stage_ = Stage::Unlocking;
        return true;
    case Stage::Unlocking:
        // The drop zone is part of the unlocked machine; it is there once the machine unpacks.
        if (level >= 1 && dropZone_->activeInHierarchy()) {
            pilot.Note("factory unlocked");
            stage_ = Stage::Delivering;
            // Opening the factory may take the crate on the back in with it.
            if (!Carrying(player))
                return Deliver(pilot);
        }
        return true;
    case Stage::Delivering:
        return Deliver(pilot);
    case Stage::Collecting:
        return Collect(pilot);
    }
    return false;
}

bool FactoryStep::Deliver(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    if (Carrying(player)) {
        pilot.WalkTo(market_reads::PadCentre(dropZone_), kInsideZone);
        return true;
    }
    // The crate is tipped in on entering the zone.
    pilot.Lift();
    ++crates_;
    if (crates_ <= CratesBeforeCollecting)
        pilot.Note("delivered a crate, the intake holds %d cocoa", intake_->cocoaNum());
    stage_ = Stage::Waiting;
    return false; // back to the garden for more, or on to a pickup
}

bool FactoryStep::Collect(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    const game::FactoryControl* line = lines_[static_cast<size_t>(line_ - 1)];
    if (!pilot.WalkTo(market_reads::PadCentre(line->DisplaySign), kInsideZone))
        return true;
    const int now = player->nowChocolateNum();
    if (now != carried_) {
        carried_ = now;
        lastChange_ = pilot.now();
    }
    const game::DisplayControl* pickup = line->displayControl;
    const double idle = firstCollected_ ? IdleAtPickupSeconds : FirstIdleAtPickupSeconds;
    // Porters may fill the shelves meanwhile: no more than they still have room for.
    const bool full =
        player->SearchChocolateMax() ||
        (now > 0 && market_reads::StackOf(player, line_) >= market_reads::ShelfRoom(line_));
    const bool dry = pickup->nowNum == 0 && pilot.now() - lastChange_ >= idle;
    if (!full && !dry)
        return true;
    stage_ = Stage::Waiting;
    return false;
}

const char* FactoryStep::Phase() const {
    switch (stage_) {
    case Stage::Waiting:
        return "factory: waiting for a crate";
    case Stage::ToPad:
        return "factory: to the intake pad";
    case Stage::Unlocking:
        return "factory: unlocking";
    case Stage::Delivering:
        return "factory: delivering";
    case Stage::Collecting:
        return "factory: collecting";
    }
    return "factory";
}

} // namespace app
