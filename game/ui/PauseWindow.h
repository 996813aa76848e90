#pragma once

#include "game/ui/WindowMgr.h"

namespace engine {
class Button;
}

namespace game {

// Play stopped at the player's word: the world stands still behind a dimmed screen while the
// window is open, with "Resume" to go on and "Settings" to change the sound and the rest.
class PauseWindow : public BaseWindow, public BaseWindowWrapper<PauseWindow> {
public:
    engine::Button* resume = nullptr;
    engine::Button* settings = nullptr;

    void InitCtrl() override;
    void OnPreOpen() override;
    void OnPreClose() override;
    void InitMsg() override;
    void ClearMsg() override;

    // Opens the window while the game is in play; before play there is nothing to pause.
    static void Show();
    // The back key (Escape, a phone's back gesture): closes what is on top (the settings, this
    // window, the hiring panel), or pauses when nothing is.
    static void Back();
};

} // namespace game
