/*
 * Binds the settings card's sliders and buttons to the stored values and pauses play while the
 * card is up. OnPreOpen reads the store into the controls; after that each change goes the other
 * way, from control to store to label, with no save step on closing. A reset runs through
 * AskReset, which swaps the card's content for a question, and then StartOver::Begin. Controls
 * found by InitCtrl may be null, so the code that touches them directly checks first.
 */
#include "game/ui/SettingsWindow.h"

#include "game/core/GamePause.h"
#include "game/core/LocalSave.h"
#include "game/core/SoundMgr.h"
#include "game/core/StartOver.h"
#include "game/core/Util.h"
#include "game/core/Vibration.h"
#include "game/ui/PauseWindow.h"

#include "engine/ui/Slider.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace game {

namespace {
constexpr const char* kQuestion = "Start a new game?\nThis factory is kept\nin a backup file.";
constexpr glm::vec4 kOnColour{0.30f, 0.65f, 0.30f, 1.0f};
constexpr glm::vec4 kOffColour{0.62f, 0.58f, 0.52f, 1.0f};

void ShowNumber(engine::Text* text, int value) {
    if (text)
        text->text = std::to_string(value);
}

// A slider writes its key on every step of a drag, so the player hears the new loudness while
// still dragging.
void Follow(engine::Slider* slider, engine::Text* shown, std::string_view key) {
    if (!slider)
        return;
    // The listener outlives this call and holds only a view of the key, not a copy of its text, so
    // the key passed in must live as long as the listener does.
    slider->AddListener([shown, key](float v) {
        // Rounds to the nearest whole number, so a slider at 49.6 stores and shows 50, where a
        // plain cast would give 49.
        const int value = static_cast<int>(std::lround(v));
        LocalSave::SetInt(key, value);
        ShowNumber(shown, value);
    });
}
} // namespace

int SettingsWindow::StoredSound() {
    return LocalSave::GetLevel(SoundMgr::SoundKey, 0, 100, SoundMgr::DefaultSound);
}

int SettingsWindow::StoredMusic() {
    return LocalSave::GetLevel(SoundMgr::MusicKey, 0, 100, SoundMgr::DefaultMusic);
}

bool SettingsWindow::StoredVibration() {
    return Vibration::On();
}

void SettingsWindow::InitCtrl() {
    engine::GameObject* card = gameObject()->Find("card");
    sound = Util::GetChildControl<engine::Slider>(card, "sound");
    music = Util::GetChildControl<engine::Slider>(card, "music");
    soundValue = Util::GetChildControl<engine::Text>(card, "soundValue");
    musicValue = Util::GetChildControl<engine::Text>(card, "musicValue");
    vibration = Util::GetChildControl<engine::Button>(card, "vibration");
    reset = Util::GetChildControl<engine::Button>(card, "reset");
    close = Util::GetChildControl<engine::Button>(card, "close");
    // A missing card leaves confirm null, and AskReset then does nothing.
    confirm = card ? card->Find("confirm") : nullptr;
    question = Util::GetChildControl<engine::Text>(confirm, "question");
    confirmYes = Util::GetChildControl<engine::Button>(confirm, "yes");
    confirmNo = Util::GetChildControl<engine::Button>(confirm, "no");
}

void SettingsWindow::OnPreOpen() {
    GamePause::Instance().Hold(this);
    ShowStored();
    // The window object is reused, so a question left open last time is put away before the card
    // shows again.
    AskReset(false);
}

void SettingsWindow::OnPreClose() {
    GamePause::Instance().Release(this);
}

void SettingsWindow::InitMsg() {
    Follow(sound, soundValue, SoundMgr::SoundKey);
    Follow(music, musicValue, SoundMgr::MusicKey);
    // Where the finger lifts, one effect at the new loudness.
    if (sound)
        sound->AddReleaseListener([](float) { SoundMgr::Play(Sfx::UiTap); });
    Util::OnClick(vibration, [this] { OnVibration(); });
    Util::OnClick(reset, [this] { OnReset(); });
    Util::OnClick(close, [this] { CloseWindow(); });
    Util::OnClick(confirmYes, [this] { OnResetConfirmed(); });
    Util::OnClick(confirmNo, [this] { OnResetCancelled(); });
}

void SettingsWindow::ClearMsg() {
    for (engine::Slider* slider : {sound, music})
        if (slider)
            slider->RemoveAllListeners();
    for (engine::Button* button : {vibration, reset, close, confirmYes, confirmNo})
        Util::ClearClicks(button);
}

void SettingsWindow::ShowStored() {
    const int soundNow = StoredSound(), musicNow = StoredMusic();
    // Set without notifying: the listeners from Follow would otherwise write the value just read
    // back to the store.
    if (sound)
        sound->SetValueWithoutNotify(static_cast<float>(soundNow));
    if (music)
        music->SetValueWithoutNotify(static_cast<float>(musicNow));
    ShowNumber(soundValue, soundNow);
    ShowNumber(musicValue, musicNow);
    ShowVibration(StoredVibration());
}

void SettingsWindow::ShowVibration(bool on) {
    if (!vibration)
        return;
    if (auto* look = vibration->gameObject()->GetComponent<engine::Image>())
        look->color = on ? kOnColour : kOffColour;
    if (auto* label = Util::GetChildControl<engine::Text>(vibration->gameObject(), "label"))
        label->text = on ? "On" : "Off";
}

void SettingsWindow::OnVibration() {
    // The stored value is what gets flipped, not the button's look, so the label always follows
    // the store.
    const bool on = !StoredVibration();
    LocalSave::SetInt(Vibration::VibrationKey, on ? 1 : 0);
    ShowVibration(on);
    // Turned on, it is felt at once, so the player knows what it does.
    if (on)
        Vibration::Play(Vibration::Pulse::Purchase);
}

void SettingsWindow::AskReset(bool asking) {
    if (!confirm)
        return;
    // The question takes the whole card: what it covers is hidden, not drawn beneath it.
    for (auto& part : confirm->parent()->children())
        part->SetActive(part.get() == confirm ? asking : !asking);
    if (question)
        question->text = kQuestion;
    // OnResetConfirmed hides this button after a failed copy, so it has to come back each time the
    // question is set up.
    if (confirmYes)
        confirmYes->gameObject()->SetActive(true);
}

void SettingsWindow::OnReset() {
    AskReset(true);
}

void SettingsWindow::OnResetCancelled() {
    AskReset(false);
}

void SettingsWindow::OnResetConfirmed() {
    std::string why;
    if (!StartOver::Begin(why)) {
        // Nothing was reset: the player is told so, and only "Cancel" is left.
        if (question)
            question->text = "The factory could not be\ncopied, so nothing\nwas reset.";
        if (confirmYes)
            confirmYes->gameObject()->SetActive(false);
        return;
    }
    // Back to the plain card first, then both windows close: this one gives up its hold on
    // GamePause in OnPreClose and the pause window gives up its own, so neither keeps the new game
    // stopped.
    AskReset(false);
    CloseWindow();
    WindowMgr::Instance().CloseWindow(engine::ClassNameOf<PauseWindow>());
}

void SettingsWindow::Dump(nlohmann::json& out) const {
    BaseWindow::Dump(out);
    out["asking"] = confirm && confirm->activeSelf();
}

} // namespace game
