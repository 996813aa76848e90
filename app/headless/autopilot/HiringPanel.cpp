/*
 * Buys one worker hire or upgrade by tapping through the HUD, as a state machine advanced by
 * repeated calls to Play. Begin must come first: it records the target slot and its current level,
 * and a later change in that level is what tells Play the purchase went through. Each stage reads
 * the HUD before tapping, so one already satisfied passes straight on within the same call. Most
 * failures go through Closing, so the panel is not left open over the game.
 */
#include "app/headless/autopilot/HiringPanel.h"

#include "app/headless/autopilot/Pilot.h"

#include "game/ui/BattleWindow.h"
#include "game/workers/EmployControl.h"

#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UI.h"

namespace app {

namespace {
// Taps that may go unanswered (a tween still moving the panel in) before it gives up.
constexpr int kMostTaps = 8;
} // namespace

const game::EmployControl* HiringPanel::Slot(int page, int slot) {
    const game::BattleWindow* hud = game::BattleWindow::Instance();
    return hud ? hud->Station(page, slot) : nullptr;
}

// Being active is not enough: the raycast at the rectangle's centre must hit the button or one of
// its children, otherwise the tap would press whatever covers it.
bool HiringPanel::TapOn(Pilot& pilot, const engine::Component* button) {
    if (!button || !button->gameObject()->activeInHierarchy())
        return false;
    const auto* rect = button->gameObject()->GetComponent<engine::RectTransform>();
    if (!rect)
        return false;
    const engine::UIRect r = rect->WorldRect();
    const glm::vec2 canvas = (r.min + r.max) * 0.5f;
    // What a finger there would press: the button itself or a part of it.
    const engine::GameObject* hit = engine::EventSystem::RaycastAt(canvas);
    if (!hit || !(hit == button->gameObject() || hit->IsChildOf(button->gameObject())))
        return false;
    // The rectangle is in canvas units, while the tap takes them multiplied by the scale factor:
    // at a factor of 2, (100, 50) is tapped at (200, 100).
    return pilot.Tap(canvas * engine::UIScreen::ScaleFactor());
}

void HiringPanel::Begin(int page, int slot) {
    page_ = page;
    slot_ = slot;
    const game::EmployControl* station = Slot(page, slot);
    levelBefore_ = station ? station->EmployLv() : 0;
    taps_ = 0;
    failed_ = false;
    stage_ = Stage::Opening;
}

HiringPanel::Result HiringPanel::Play(Pilot& pilot) {
    game::BattleWindow* hud = game::BattleWindow::Instance();
    const game::EmployControl* station = Slot(page_, slot_);
    if (!hud || !station) {
        stage_ = Stage::Idle;
        return Result::Failed;
    }
    if (pilot.tapping())
        return Result::Busy; // the last tap is released before the next
    // Counts passes, not just taps, since a stage that hands on re-enters Play. With every tap
    // answered at once, a closed panel needing a tab change takes eight.
    if (++taps_ > 2 * kMostTaps) {
        stage_ = Stage::Idle; // the panel does not answer at all
        return Result::Failed;
    }
    // Past eight passes an unfinished purchase is abandoned, but one already closing keeps its
    // result and may run on to sixteen.
    if (taps_ > kMostTaps && stage_ != Stage::Closing) {
        failed_ = true;
        stage_ = Stage::Closing;
    }
    switch (stage_) {
    case Stage::Idle:
        return Result::Failed;
    case Stage::Opening:
        if (hud->IsEmployOpen()) {
            stage_ = Stage::Paging;
            return Play(pilot);
        }
        if (!TapOn(pilot, hud->WorkerBtn)) {
            stage_ = Stage::Idle;
            return Result::Failed;
        }
        return Result::Busy;
    case Stage::Paging: {
        const auto page = static_cast<size_t>(page_);
        if (page < hud->ListPage.size() && hud->ListPage[page]->activeSelf()) {
            stage_ = Stage::Buying;
            return Play(pilot);
        }
        if (page >= hud->btnPage.size() || !TapOn(pilot, hud->btnPage[page])) {
            failed_ = true;
            stage_ = Stage::Closing;
        }
        return Result::Busy;
    }
    case Stage::Buying: {
        if (station->EmployLv() != levelBefore_) {
            stage_ = Stage::Closing;
            return Play(pilot);
        }
        const game::EmploySlotView& view = hud->SlotViews(page_)[static_cast<size_t>(slot_)];
        // Level 0 means nobody is hired yet, so the hire button applies; from level 1 it is the
        // upgrade button.
        const engine::Button* button = station->EmployLv() == 0 ? view.employ : view.uplv;
        if (!TapOn(pilot, button)) {
            failed_ = true;
            stage_ = Stage::Closing;
        }
        return Result::Busy;
    }
    case Stage::Closing:
        if (!hud->IsEmployOpen()) {
            stage_ = Stage::Idle;
            return failed_ ? Result::Failed : Result::Done;
        }
        // The Workers button is tried only when the close button cannot be tapped.
        if (!TapOn(pilot, hud->WorkerStatusClose) && !TapOn(pilot, hud->WorkerBtn)) {
            stage_ = Stage::Idle;
            return Result::Failed;
        }
        return Result::Busy;
    }
    return Result::Failed;
}

} // namespace app
