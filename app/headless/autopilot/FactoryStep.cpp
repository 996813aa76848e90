#include "app/headless/autopilot/FactoryStep.h"

#include "app/headless/autopilot/Pilot.h"

#include "game/factory/DisplayControl.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/PlayerControl.h"

#include "engine/core/GameObject.h"

namespace app {

namespace {
bool Carrying(const game::PlayerControl* p) {
    return p->playerCondition == game::PlayerCondition::CarryCocoa;
}
} // namespace

bool FactoryStep::Resolve() {
    if (!game::FactoryMgr::Exists())
        return false;
    const game::FactoryMgr& factory = game::FactoryMgr::Instance();
    if (!factory.factory0Control || factory.FactoryControls.empty() ||
        !factory.FactoryControls.front())
        return false;
    const game::FactoryControl* line1 = factory.FactoryControls.front();
    factory_ = factory.Factory;
    intake_ = factory.factory0Control;
    pickup_ = line1->displayControl;
    sign_ = line1->DisplaySign;
    pad_ = intake_->LockPad;
    dropZone_ = intake_->gameObject()->Find("UnlockMachine/dropZone");
    return factory_ && pickup_ && sign_ && pad_ && dropZone_;
}

bool FactoryStep::Play(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    const int level = game::FactoryMgr::Instance().FactoryLv();
    switch (stage_) {
    case Stage::Waiting:
        if (!Carrying(player) || !factory_->activeInHierarchy())
            return false;
        stage_ = level >= 1 ? Stage::Delivering : Stage::ToPad;
        return Play(pilot);
    case Stage::ToPad:
        // The pad is free: standing on it a moment opens the factory.
        if (pilot.WalkTo(pad_->transform().position(), 0.3f))
            stage_ = Stage::Unlocking;
        return true;
    case Stage::Unlocking:
        // The drop zone is part of the unlocked machine; it is there once the machine unpacks.
        if (level >= 1 && dropZone_->activeInHierarchy()) {
            pilot.Note("factory unlocked");
            stage_ = Stage::Delivering;
        }
        return true;
    case Stage::Delivering:
        return Deliver(pilot);
    case Stage::Collecting:
        return Collect(pilot);
    case Stage::Done:
        return false;
    }
    return false;
}

bool FactoryStep::Deliver(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    if (Carrying(player)) {
        pilot.WalkTo(dropZone_->transform().position(), 0.3f);
        return true;
    }
    // The crate is tipped in on entering the zone.
    pilot.Lift();
    ++crates_;
    pilot.Note("delivered a crate, the intake holds %d cocoa", intake_->cocoaNum());
    if (crates_ >= CratesBeforeCollecting) {
        stage_ = Stage::Collecting;
        carried_ = player->nowChocolateNum();
        lastChange_ = pilot.now();
        return true;
    }
    stage_ = Stage::Waiting;
    return false; // back to the garden for more
}

bool FactoryStep::Collect(Pilot& pilot) {
    const game::PlayerControl* player = pilot.player();
    if (!pilot.WalkTo(sign_->transform().position(), 0.3f))
        return true;
    const int now = player->nowChocolateNum();
    if (now != carried_) {
        if (carried_ == 0)
            pilot.Note("collected the first chocolate");
        carried_ = now;
        lastChange_ = pilot.now();
    }
    const bool full = player->SearchChocolateMax();
    const bool dry = intake_->cocoaNum() == 0 && pickup_->nowNum == 0 &&
                     pilot.now() - lastChange_ >= IdleAtPickupSeconds;
    if (!full && !dry)
        return true;
    // A chocolate's look code is 2k + 1 for kind k.
    const int kind = player->chocoNum.empty() ? 0 : player->chocoNum.front() / 2;
    pilot.Note("carrying %d chocolate of kind %d", now, kind);
    stage_ = Stage::Done;
    return true;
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
    case Stage::Done:
        return "factory: done";
    }
    return "factory";
}

} // namespace app
