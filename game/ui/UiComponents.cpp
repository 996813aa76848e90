/*
 * Ties the type names written in templates to the UI component classes. Each call gives the name,
 * the keys of the component's template data and, for some windows, the paths of child objects it
 * relies on. Names, keys and paths are plain strings, so the compiler won't notice when a class or
 * template changes and this list does not.
 */
#include "game/ui/UiComponents.h"

#include "game/ui/BattleWindow.h"
#include "game/ui/LoadingWindow.h"
#include "game/ui/MoveHint.h"
#include "game/ui/PauseWindow.h"
#include "game/ui/SettingsWindow.h"
#include "game/ui/UIRootTwoD.h"
#include "game/ui/WelcomeBackWindow.h"
#include "game/ui/WindowInfo.h"

#include "engine/assets/ComponentRegistry.h"

namespace game {

void RegisterUiComponents() {
    using engine::ComponentRegistry;
    ComponentRegistry::Register<UIRootTwoD>(
        "UIRootTwoD", {"normalCanvas", "modalCanvas", "tipCanvas", "systemCanvas"});
    // These are the keys WindowInfo::Load reads, so a setting added there belongs here too.
    ComponentRegistry::Register<WindowInfo>(
        "WindowInfo", {"windowType", "openAnimType", "closeAnimType", "animTime", "closeOnEmpty",
                       "mask", "defaultPos", "openPos", "group"});
    // The HUD is nothing without its touch area, joystick (base and knob) and counters.
    ComponentRegistry::Register<BattleWindow>(
        "BattleWindow", {},
        {"imgCtrl", "MouseControl/*/*", "SourceRoot", "PauseBtn", "SettingsBtn"});
    ComponentRegistry::Register<LoadingWindow>("LoadingWindow", {});
    // The card says what the time away brought and takes the tap that collects it.
    ComponentRegistry::Register<WelcomeBackWindow>(
        "WelcomeBackWindow", {},
        {"bg", "card/away", "card/farmers", "card/porters", "card/sellers", "card/gold/num",
         "card/collect", "card/collectDouble", "coins/*"});
    ComponentRegistry::Register<MoveHint>("MoveHint", {});
    ComponentRegistry::Register<PauseWindow>("PauseWindow", {}, {"card/resume", "card/settings"});
    // The paths are ones SettingsWindow::InitCtrl looks up, so a renamed child has to change in
    // both places.
    ComponentRegistry::Register<SettingsWindow>(
        "SettingsWindow", {},
        {"card/sound", "card/music", "card/soundValue", "card/musicValue", "card/vibration",
         "card/reset", "card/close", "card/confirm/yes", "card/confirm/no"});
}

} // namespace game
