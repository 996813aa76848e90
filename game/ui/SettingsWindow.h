#pragma once

#include "game/ui/WindowMgr.h"

#include <string_view>

namespace engine {
class Button;
class GameObject;
class Image;
class Slider;
class Text;
} // namespace engine

namespace game {

// The player's settings: the loudness of the effects and of the music (0 to 100, heard at once),
// vibration on or off, and "Reset progress" behind a question that says the old game is kept.
// Each change is written to the store as it is made, so it lasts. Play stands still while the
// window is open.
class SettingsWindow : public BaseWindow, public BaseWindowWrapper<SettingsWindow> {
public:
    engine::Slider* sound = nullptr;
    engine::Slider* music = nullptr;
    engine::Text* soundValue = nullptr;
    engine::Text* musicValue = nullptr;
    engine::Button* vibration = nullptr;
    engine::Button* reset = nullptr;
    engine::Button* close = nullptr;
    // The question before a reset, over the rest of the window while it is asked.
    engine::GameObject* confirm = nullptr;
    engine::Text* question = nullptr;
    engine::Button* confirmYes = nullptr;
    engine::Button* confirmNo = nullptr;

    void InitCtrl() override;
    void OnPreOpen() override;
    void OnPreClose() override;
    void InitMsg() override;
    void ClearMsg() override;
    void Dump(nlohmann::json& out) const override;

    void OnVibration();
    void OnReset();
    void OnResetConfirmed();
    void OnResetCancelled();

    // What the store holds, read as the game reads it (out of range: the nearest end).
    static int StoredSound();
    static int StoredMusic();
    static bool StoredVibration();

private:
    void ShowStored();
    void ShowVibration(bool on);
    void AskReset(bool asking);
};

} // namespace game
