/*
 * Holds the game still while the pause window is open and decides what the back key does.
 * OnPreOpen takes a hold on GamePause and OnPreClose gives it up, both under this window's own
 * pointer, so the two must stay paired. Back and Show are static and do nothing outside the Battle
 * state.
 */
#include "game/ui/PauseWindow.h"

#include "game/boot/GameStateMgr.h"
#include "game/core/GamePause.h"
#include "game/core/Util.h"
#include "game/ui/BattleWindow.h"
#include "game/ui/SettingsWindow.h"

namespace game {

namespace {
bool InPlay() {
    return GameStateMgr::Exists() && GameStateMgr::Instance().curState == GameState::Battle;
}
} // namespace

void PauseWindow::InitCtrl() {
    resume = Util::GetChildControl<engine::Button>(gameObject(), "card/resume");
    settings = Util::GetChildControl<engine::Button>(gameObject(), "card/settings");
}

void PauseWindow::OnPreOpen() {
    GamePause::Instance().Hold(this);
}

void PauseWindow::OnPreClose() {
    GamePause::Instance().Release(this);
}

void PauseWindow::InitMsg() {
    Util::OnClick(resume, [this] { CloseWindow(); });
    Util::OnClick(settings, [] { WindowMgr::Instance().OpenWindow<SettingsWindow>(); });
}

void PauseWindow::ClearMsg() {
    Util::ClearClicks(resume);
    Util::ClearClicks(settings);
}

void PauseWindow::Show() {
    if (InPlay())
        WindowMgr::Instance().OpenWindow<PauseWindow>();
}

void PauseWindow::Back() {
    if (!InPlay())
        return;
    WindowMgr& windows = WindowMgr::Instance();
    // The order runs from the top layer down, and one press closes one layer. With the settings
    // open over this window, the first press closes the settings and the second closes this
    // window.
    if (windows.IsOpen(engine::ClassNameOf<SettingsWindow>())) {
        windows.CloseWindow(engine::ClassNameOf<SettingsWindow>());
    } else if (windows.IsOpen(engine::ClassNameOf<PauseWindow>())) {
        windows.CloseWindow(engine::ClassNameOf<PauseWindow>());
    } else if (BattleWindow* hud = BattleWindow::Instance(); hud && hud->IsEmployOpen()) {
        hud->OnWorkerStatusClose();
    } else {
        windows.OpenWindow<PauseWindow>();
    }
}

} // namespace game
