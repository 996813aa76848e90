#include "game/boot/Launch.h"

#include "game/boot/AwayMgr.h"
#include "game/boot/GameStateMgr.h"
#include "game/core/LocalAssetMgr.h"
#include "game/core/ObjectPool.h"
#include "game/core/RefData/RefDataMgr.h"
#include "game/core/SoundMgr.h"
#include "game/core/Unattended.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/factory/ConveyorMgr.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/GardenMgr.h"
#include "game/market/CustomerMgr.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/ui/WelcomeBackWindow.h"
#include "game/world/ArrowMgr.h"
#include "game/world/BattleMgr.h"
#include "game/world/CameraMgr.h"
#include "game/world/PlayerMgr.h"

#include "engine/assets/Resources.h"
#include "engine/platform/Platform.h"
#include "engine/tween/Tween.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace game {

// Launch sets its own instance when it wakes; the scene holds exactly one.
void Launch::Awake() {
    _Instance = this;
    engine::Log::Info(" Launch Awake Begin......");
    engine::Log::Info(" VexFrameWork Version:0.1.7");
    engine::Platform::SetCulture("en-US");
    engine::Platform::SetSleepTimeout(engine::Platform::NeverSleep);
    engine::Platform::SetVSyncCount(0);
    // The game's sound rides on the start-up object, like everything that lives for the run. A
    // business measured running alone is heard by nobody.
    if (!GetComponent<SoundMgr>() && !Unattended::Running())
        gameObject()->AddComponent<SoundMgr>();
}

void Launch::Start() {
    InitClient();
}

void Launch::InitClient() {
    GameStateMgr::Instance().SwitchState(GameState::Loading);
    // A broken table stops start-up like any other step: the game never plays on data it
    // could not read.
    if (!RefDataMgr::Instance().InitBasic()) {
        StopAt("RefDataMgr");
        return;
    }
    InitLogic();
}

void Launch::StopAt(const char* step) {
    failedStep_ = step;
    engine::Log::Error(std::string("start-up stopped: ") + step +
                       ".Init failed; the game stays in Loading");
}

namespace {
// Every window template of the packaged assets (ui/Win_<name>.json), by name, in name order.
std::vector<std::string> ShippedWindows() {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(engine::Resources::Root() / "ui", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.rfind("Win_", 0) == 0 && it->path().extension() == ".json")
            names.push_back(it->path().stem().string().substr(4));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The templates play takes from the pool as it goes (the coins of a payment, a tree's pods, the
// carried crate, the HUD's tips, the bars on the belt, the customers, the workers a hire brings,
// the effects of a level bought): read now, so a broken one stops start-up rather than the
// middle of play, where a hire would bring no worker.
bool ReadTemplatesOfPlay() {
    LocalAssetMgr& assets = LocalAssetMgr::Instance();
    bool sound = true;
    for (const char* name :
         {"MainRoad/money", "garden/cocoa", "garden/woodBacket", "garden/cocoaBase", "Fx/TipBG",
          "Fx/TipBG_Shelf", "Fx/TipBG_Save", "Fx/levelUp", "Fx/levelUpFX", "Fx/SleepFX", "Fx/hitFX",
          "Factory/Chocolate", "Factory/FollowObj", "Factory/ChocolateEnd", "Market/customer",
          "Market/incomeNum", "garden/farmer", "Factory/porter", "Market/seller"})
        sound = assets.Load_Prefab(name) != nullptr && sound;
    // The pieces every window is dressed with when it opens, and every window the game ships,
    // whenever it is first opened.
    for (const char* name : {"WindowClose", "WindowMask"})
        sound = assets.Load_UIPrefab(name) != nullptr && sound;
    // (The HUD has a step of its own next, which names it.)
    for (const std::string& window : ShippedWindows())
        if (window != "BattleWindow")
            sound = assets.Load_UI(window) != nullptr && sound;
    return sound;
}
} // namespace

void Launch::InitLogic() {
    // Every later step takes its objects from the pool, so the pool comes first. A step that
    // fails stops start-up there: play never begins on a half-built world.
    const std::pair<const char*, std::function<bool()>> steps[] = {
        {"ObjectPool",
         [] {
             ObjectPool::Instance().Init();
             return true;
         }},
        {"BattleMgr", [] { return BattleMgr::Instance().Init(); }},
        {"PlayerMgr", [] { return PlayerMgr::Instance().Init(); }},
        {"CameraMgr", [] { return CameraMgr::Instance().Init(); }},
        {"GardenMgr", [] { return GardenMgr::Instance().Init(); }},
        {"ConveyorMgr", [] { return ConveyorMgr::Instance().Init(); }},
        {"FactoryMgr", [] { return FactoryMgr::Instance().Init(); }},
        {"MarketMgr", [] { return MarketMgr::Instance().Init(); }},
        {"CustomerMgr", [] { return CustomerMgr::Instance().Init(); }},
        {"ArrowMgr", [] { return ArrowMgr::Instance().Init(); }},
        {"CurrencyMgr",
         [] {
             CurrencyMgr::Instance().Init();
             return true;
         }},
        // Time away is paid into the wallet just opened, in the frame that builds the world.
        {"AwayMgr",
         [] {
             AwayMgr::Instance().Init();
             return true;
         }},
        {"templates", ReadTemplatesOfPlay},
        // Play opens the HUD; without it (a broken or missing window) nothing could be done.
        {"BattleWindow", [] { return BattleWindow::Instance() != nullptr; }},
    };
    for (auto& [name, step] : steps) {
        if (!step()) {
            StopAt(name);
            return;
        }
    }
    WarmUp();
    GameStateMgr::Instance().SwitchState(GameState::Battle);
    if (SoundMgr* sound = SoundMgr::InstanceOrNull())
        sound->StartPlay();
    // Over the HUD: what the business earned while the player was away.
    if (const auto& credit = AwayMgr::Instance().credit(); credit && credit->gold > 0)
        WindowMgr::Instance().OpenWindow<WelcomeBackWindow>();
}

void Launch::WarmUp() {
    // Play's steady stream of pods, coins and tweens is made ready before play begins, so that
    // no frame of play reads a template or grows a pool for them: a crate's worth of pods, the
    // coins of a few pad ticks in flight, the crates a player carries off (one on the back, one
    // landing) and room for the tweens that move them all. The factory's pieces too: those on
    // the belts at once (with the marker each rides behind; a line's belts held at most 14 over
    // forty minutes of play), the finished pieces carried or flying to shelves and customers, and
    // the counter's income labels, so the first pieces after the factory is bought and the first
    // sales build nothing.
    constexpr int kPods = 10;
    constexpr int kCoins = 24;
    constexpr int kCrates = 2;
    constexpr int kBeltPieces = 16;
    constexpr int kFinishedPieces = 8;
    constexpr int kIncomeLabels = 2;
    constexpr size_t kTweens = 160;
    auto& pool = ObjectPool::Instance();
    pool.Prewarm("garden", "cocoa", kPods);
    pool.Prewarm("MainRoad", "money", kCoins);
    pool.Prewarm("garden", "woodBacket", kCrates);
    pool.Prewarm("Factory", "FollowObj", kBeltPieces);
    pool.Prewarm("Factory", "Chocolate", kBeltPieces, [](engine::GameObject* piece) {
        if (auto* control = piece->GetComponent<ChocolateControl>())
            control->FindLooks();
    });
    pool.Prewarm("Factory", "ChocolateEnd", kFinishedPieces, [](engine::GameObject* piece) {
        if (auto* look = piece->GetComponent<ChocolateEndControl>())
            look->FindLooks();
    });
    pool.Prewarm("Market", "incomeNum", kIncomeLabels);
    engine::Tweens::Current().Reserve(kTweens);
}

void Launch::Update() {
    PlayerMgr::Instance().OnUpdate();
}

void Launch::LateUpdate() {
    CameraMgr::Instance().OnLateUpdate();
    CustomerMgr::Instance().OnUpdate();
    AwayMgr::Instance().Stamp();
}

void Launch::Dump(nlohmann::json& out) const {
    out["failedStep"] = failedStep_;
}

} // namespace game
