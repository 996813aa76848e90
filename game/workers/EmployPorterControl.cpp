#include "game/workers/EmployPorterControl.h"

#include "game/workers/PorterControl.h"

#include "engine/core/GameObject.h"

namespace game {

EmployPorterControl::EmployPorterControl(int _bh)
    : EmployControl({PORTEREMPLOYLV,
                     PORTEREMPLOYMONEY,
                     {100, 300, 500, 750, 1000, 0},
                     5,
                     "Factory",
                     "porter"},
                    _bh) {
    Restore();
}

void EmployPorterControl::SetUpWorker(int level) {
    // The porter starts where its template stands, by the factory.
    Porter = worker_;
    porterControl = Porter->GetComponent<PorterControl>();
    if (porterControl)
        porterControl->bh = bh;
    ApplyLevel(level);
}

void EmployPorterControl::ApplyUpgrade(int level) {
    ApplyLevel(level);
    if (porterControl)
        porterControl->AddFxLv(0.7f);
}

void EmployPorterControl::ApplyLevel(int level) {
    if (!porterControl)
        return;
    porterControl->SetMaxNum(level);
    porterControl->SetWalkSpeed(WalkSpeed(level));
}

} // namespace game
