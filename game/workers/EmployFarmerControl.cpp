/*
 * Configures the farmer's hiring slot and turns its level into walking speed and blow size. A new
 * or restored worker goes through SetUpWorker and a later raise through ApplyUpgrade; both share
 * ApplyLevel.
 */
#include "game/workers/EmployFarmerControl.h"

#include "game/workers/FarmerControl.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"

namespace game {

EmployFarmerControl::EmployFarmerControl(int _bh)
    : EmployControl({FARMEREMPLOYLV,
                     FARMEREMPLOYMONEY,
                     {100, 250, 350, 500, 700, 800, 0},
                     6,
                     "garden",
                     "farmer"},
                    _bh) {
    // Not possible from the base constructor: the overrides are not callable there, and this
    // class's pointer initialisers would run afterwards and clear what SetUpWorker stored.
    Restore();
}

engine::GameObject* EmployFarmerControl::CreateWorker() {
    engine::GameObject* go = EmployControl::CreateWorker();
    if (go)
        go->transform().SetLocalPosition({-18.0f, 0.0f, -20.0f}); // the garden's gate
    return go;
}

void EmployFarmerControl::SetUpWorker(int level) {
    Farmer = worker_;
    farmerControl = Farmer->GetComponent<FarmerControl>();
    m_Agent = Farmer->GetComponent<engine::NavMeshAgent>();
    // Must precede ApplyLevel, because OnStart finds the chopping trigger that SetOnceAttrackTimes
    // writes to; without it the level would be dropped.
    if (farmerControl)
        farmerControl->OnStart(bh);
    ApplyLevel(level);
}

void EmployFarmerControl::ApplyUpgrade(int level) {
    ApplyLevel(level);
    if (farmerControl)
        farmerControl->AddFxLv(0.7f);
}

// Level 2, for example, walks at 3.0 + 0.5 x 2 = 4.0 and knocks off at most 2 pods a blow.
void EmployFarmerControl::ApplyLevel(int level) {
    if (m_Agent)
        m_Agent->speed = WalkSpeed(level);
    if (farmerControl)
        farmerControl->SetOnceAttrackTimes(level);
}

} // namespace game
