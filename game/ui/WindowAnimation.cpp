/*
 * Turns an animation kind and a direction into one or two tweens on the window's transform or
 * canvas group, and hands them back behind an untyped handle. The main tween carries the
 * completion callback; a second one runs beside it only for ScaleAndAlpha.
 */
#include "game/ui/WindowAnimation.h"

#include "game/ui/BaseWindow.h"

#include "engine/tween/Tween.h"

namespace game {

namespace {

// A scale-and-alpha animation is two tweens; the handle stops both.
struct Animation {
    engine::TweenPtr main;
    engine::TweenPtr alongside;
};

// The lambdas hold a raw pointer to the canvas group, so the tween is linked to the window's
// object.
engine::TweenPtr Alpha(BaseWindow& w, float to, float duration) {
    engine::CanvasGroup* group = w.canvasGroup;
    return engine::DOFloat([group] { return group->alpha; }, [group](float a) { group->alpha = a; },
                           to, duration)
        ->SetLink(w.gameObject());
}

} // namespace

std::shared_ptr<void> PlayWindowAnimation(BaseWindow& window, OpenAnimType type, bool opening,
                                          std::function<void()> done) {
    const WindowInfo& info = window.windowInfo();
    const float t = info.animTime;
    auto anim = std::make_shared<Animation>();
    engine::Transform& tr = window.transform();
    switch (type) {
    case OpenAnimType::Position:
        anim->main = engine::DOLocalMove(tr, opening ? info.openPos : info.defaultPos, t);
        break;
    case OpenAnimType::Scale:
        anim->main = engine::DOScale(tr, opening ? 1.0f : 0.0f, t);
        break;
    case OpenAnimType::Alpha:
        anim->main = Alpha(window, opening ? 1.0f : 0.0f, t);
        break;
    case OpenAnimType::ScaleAndAlpha:
        anim->main = engine::DOScale(tr, opening ? 1.0f : 0.0f, t);
        // Needs its own SetUpdate, since the shared line after the switch reaches only the main
        // tween.
        anim->alongside = Alpha(window, opening ? 1.0f : 0.0f, t)->SetUpdate(true);
        break;
    // None and Custom have no tween here: done runs before this function returns, so the caller
    // has no handle yet when it is called.
    default:
        done();
        return nullptr;
    }
    // Windows animate on real time, so they still play while the game is paused.
    anim->main->SetUpdate(true)->OnComplete(std::move(done));
    return anim;
}

void StopWindowAnimation(const std::shared_ptr<void>& handle) {
    if (!handle)
        return;
    // The cast holds only for handles made by PlayWindowAnimation.
    auto* anim = static_cast<Animation*>(handle.get());
    if (anim->main)
        anim->main->Kill();
    if (anim->alongside)
        anim->alongside->Kill();
}

} // namespace game
