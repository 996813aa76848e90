/*
 * Runs a window through opening and closing. DoOpen resets the pose, calls the hooks, activates
 * the object, starts the animation and takes a mask; DoClose unhooks, then reaches OnClose
 * directly or when the animation ends. hasOpen makes repeated calls harmless, and tweener holds
 * the running animation, which is stopped before another starts.
 */
#include "game/ui/BaseWindow.h"

#include "game/core/LocalAssetMgr.h"
#include "game/core/Util.h"
#include "game/ui/WindowAnimation.h"
#include "game/ui/WindowMgr.h"

#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

namespace game {

void BaseWindow::Awake() {
    CreateCloseCatcher();
    InitCtrl();
    canvasGroup = Util::AddMissingComponent<engine::CanvasGroup>(gameObject());
}

// Found or added on first use and then cached, so it also works for a caller that comes before
// Awake.
WindowInfo& BaseWindow::windowInfo() {
    if (!m_windowInfo)
        m_windowInfo = Util::AddMissingComponent<WindowInfo>(gameObject());
    return *m_windowInfo;
}

// Does nothing unless the window closes on an empty click, or when a catcher already exists.
void BaseWindow::CreateCloseCatcher() {
    if (!windowInfo().closeOnEmpty || emptyClose)
        return;
    const engine::Template* t = LocalAssetMgr::Instance().Load_UIPrefab("WindowClose");
    if (!t)
        return;
    static const std::string kName = "EmptyClose";
    emptyClose = engine::Templates::Instantiate(*t, nullptr, &kName);
    emptyClose->layer = gameObject()->layer;
    emptyClose->SetParent(gameObject(), false);
    emptyClose->SetAsFirstSibling(); // behind the window's content
    if (auto* button = emptyClose->GetComponent<engine::Button>()) {
        button->RemoveAllListeners();
        // Goes through the virtual CloseWindow, so a window that overrides it also decides what an
        // empty click does.
        button->AddListener([this] { CloseWindow(); });
    }
}

void BaseWindow::DoOpen() {
    if (hasOpen)
        return;
    // Set before the hooks run, so a hook that calls DoOpen again returns at once.
    hasOpen = true;
    WindowInfo& info = windowInfo();
    // Undoes whatever pose the last closing left, so a window without an opening animation still
    // appears at openPos, full size and opaque.
    transform().SetLocalPosition(info.openPos);
    transform().SetLocalScale({1, 1, 1});
    if (canvasGroup)
        canvasGroup->alpha = 1.0f;
    OnPreOpen();
    InitMsg();
    gameObject()->SetActive(true);
    PlayOpenAnimation();
    if (info.mask) {
        // A window reopened before its closing animation ended still holds its old mask, because
        // OnClose is what drops it.
        if (mask)
            mask->ClearData();
        mask = WindowMgr::Instance().GetMaskView(gameObject());
    }
}

// Listeners go first, so the window stops reacting while it animates out. With needPlay the object
// stays active until the animation's callback reaches OnClose.
void BaseWindow::DoClose(bool needPlay) {
    if (!hasOpen)
        return;
    hasOpen = false;
    ClearMsg();
    OnPreClose();
    if (needPlay)
        PlayCloseAnimation();
    else
        OnClose();
}

void BaseWindow::OnClose() {
    if (mask) {
        mask->ClearData();
        mask = nullptr;
    }
    gameObject()->SetActive(false);
}

void BaseWindow::CloseWindow() {
    WindowMgr::Instance().CloseWindow(WindowName());
}

void BaseWindow::StopAnimation() {
    StopWindowAnimation(tweener);
    tweener.reset();
}

void BaseWindow::PlayOpenAnimation() {
    StopAnimation();
    const WindowInfo& info = windowInfo();
    auto done = [this] {
        // Cleared before the hook: if OnOpen starts a closing animation, resetting afterwards
        // would drop that new one.
        tweener.reset();
        OnOpen();
    };
    switch (info.openAnimType) {
    case OpenAnimType::None:
        OnOpen();
        return;
    case OpenAnimType::Custom:
        OnOpen();
        engine::Log::Error("未实现");
        return;
    case OpenAnimType::Position:
        // DoOpen has just put the window at openPos; this moves it to where the slide begins.
        transform().SetLocalPosition(info.defaultPos);
        break;
    case OpenAnimType::Scale:
        transform().SetLocalScale({0, 0, 0});
        break;
    case OpenAnimType::Alpha:
        canvasGroup->alpha = 0.0f;
        break;
    case OpenAnimType::ScaleAndAlpha:
        canvasGroup->alpha = 0.0f;
        transform().SetLocalScale({0, 0, 0});
        break;
    }
    tweener = PlayWindowAnimation(*this, info.openAnimType, true, done);
}

void BaseWindow::PlayCloseAnimation() {
    StopAnimation();
    const WindowInfo& info = windowInfo();
    auto done = [this] {
        tweener.reset();
        OnClose();
    };
    switch (info.closeAnimType) {
    case OpenAnimType::None:
        OnClose();
        return;
    case OpenAnimType::Custom:
        OnClose();
        engine::Log::Error("未实现");
        return;
    case OpenAnimType::Position:
        transform().SetLocalPosition(info.openPos);
        break;
    // The other kinds start from the pose the window has now.
    default:
        break;
    }
    tweener = PlayWindowAnimation(*this, info.closeAnimType, false, done);
}

void BaseWindow::Dump(nlohmann::json& out) const {
    out["hasOpen"] = hasOpen;
    out["animating"] = tweener != nullptr;
}

} // namespace game
