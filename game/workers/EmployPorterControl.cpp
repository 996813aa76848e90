/*
 * Configures the hiring slot for porters, with the factory's template and a level that sets
 * walking speed and the value passed to SetMaxNum. Creation is left to the base class, so no
 * position is set here.
 */
#include "game/workers/EmployPorterControl.h"

#include "game/workers/PorterControl.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"

namespace game {

// The price table has an entry for each level from 0 to 5; the last is 0 because no step follows
// LvMax.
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
    m_Agent = Porter->GetComponent<engine::NavMeshAgent>();
    // The slot number is handed over before the level is applied.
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
    if (m_Agent)
        m_Agent->speed = WalkSpeed(level);
    if (porterControl)
        porterControl->SetMaxNum(level);
}

} // namespace game
