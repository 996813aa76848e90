#include "game/workers/EmployFarmerControl.h"

#include "game/workers/FarmerControl.h"

#include "engine/core/GameObject.h"

namespace game {

EmployFarmerControl::EmployFarmerControl(int _bh)
    : EmployControl({FARMEREMPLOYLV,
                     FARMEREMPLOYMONEY,
                     {100, 250, 350, 500, 700, 800, 0},
                     6,
                     "garden",
                     "farmer"},
                    _bh) {
    Restore();
}

engine::GameObject* EmployFarmerControl::CreateWorker() {
    engine::GameObject* go = EmployControl::CreateWorker();
    if (go)
        go->transform().localPosition = {-18.0f, 0.0f, -20.0f}; // the garden's gate
    return go;
}

void EmployFarmerControl::SetUpWorker(int level) {
    Farmer = worker_;
    farmerControl = Farmer->GetComponent<FarmerControl>();
    if (farmerControl)
        farmerControl->OnStart(bh);
    ApplyLevel(level);
}

void EmployFarmerControl::ApplyUpgrade(int level) {
    ApplyLevel(level);
    if (farmerControl)
        farmerControl->AddFxLv(0.7f);
}

void EmployFarmerControl::ApplyLevel(int level) {
    if (!farmerControl)
        return;
    farmerControl->SetWalkSpeed(WalkSpeed(level));
    farmerControl->SetOnceAttrackTimes(level);
}

} // namespace game
