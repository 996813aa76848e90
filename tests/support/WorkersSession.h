#pragma once

#include "support/MarketSession.h"

#include "game/factory/DisplayControl.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/AttrackControl_Farmer.h"
#include "game/workers/EmployFarmerControl.h"
#include "game/workers/EmployPorterControl.h"
#include "game/workers/EmploySellerControl.h"
#include "game/workers/FarmerControl.h"
#include "game/workers/PorterControl.h"

#include "engine/nav/NavMeshAgent.h"

#include <map>
#include <string>

namespace testing_support {

// The real game with the garden's first tree, line 1, kind 1's first shelf and the first
// counter bought, and the workers a test hires in the store before start-up.
struct WorkersSession : MarketSession {
    // `hires` adds stored keys, such as {"FARMEREMPLOYLV1", 1}; with `save` the store is that
    // file, so a second boot on it is the game started again.
    void BootWorld(const std::map<std::string, int>& hires = {},
                   const std::filesystem::path& save = {}) {
        std::map<std::string, int> stored = {{"GARDENLV", 1},      {"EMPLOYOBJ", 1},
                                             {"FACTORYLV", 1},     {"ISLOCK1", 0},
                                             {"LOCKPORTERNUM", 1}, {"LOCKSELLERNUM", 1}};
        for (const auto& [k, v] : hires)
            stored[k] = v;
        BootMarket(1, 1, stored, save);
        NoSpawning();
    }

    game::BattleWindow& hud() { return *game::BattleWindow::Instance(); }
    game::FarmerControl* Farmer(int s = 1) {
        return hud().employFarmerControls.at(static_cast<size_t>(s - 1))->farmerControl;
    }
    game::PorterControl* Porter(int s = 1) {
        return hud().employPorterControls.at(static_cast<size_t>(s - 1))->porterControl;
    }
    game::EmploySellerControl& SellerSlot(int s = 1) {
        return *hud().employSellerControls.at(static_cast<size_t>(s - 1));
    }
    game::cocoaControl* Tree(int i = 0) {
        return game::GardenMgr::Instance().cocoaControls.at(static_cast<size_t>(i));
    }
    game::Factory0Control* Intake() { return game::FactoryMgr::Instance().factory0Control; }
    game::DisplayControl* Pickup(int k = 1) {
        return game::FactoryMgr::Instance()
            .FactoryControls.at(static_cast<size_t>(k - 1))
            ->displayControl;
    }
    // Pieces of line k's kind arriving at its pickup, landed in its rack.
    void FillPickup(int k, int n) {
        for (int i = 0; i < n; ++i)
            Pickup(k)->AddChorolate(Pickup(k)->transform().position() + glm::vec3(2, 0, 0),
                                    2 * k + 1);
        Run(0.6f);
    }
    // Puts a walker somewhere at once, standing.
    void Put(engine::Component* worker, const glm::vec3& at) {
        if (auto* agent = worker->GetComponent<engine::NavMeshAgent>())
            agent->Warp(at);
        worker->transform().SetPosition(at);
    }
};

} // namespace testing_support
