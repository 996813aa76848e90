/*
 * Moves a piece that reaches the first corner onto spline 1, the main belt, or counts it as
 * retired and recycles it while the factory level is still 0.
 */
#include "game/factory/Corner0Control.h"

#include "game/factory/Bodies.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/ConveyorMgr.h"
#include "game/factory/FactoryMgr.h"

namespace game {

void corner0Control::OnTriggerEnter(engine::Collider* other) {
    ChocolateControl* piece = Bodies::Piece(other);
    if (!piece)
        return;
    piece->ChangRotate(true);
    if (FactoryMgr::Instance().FactoryLv() <= 0) {
        ++ConveyorMgr::Instance().piecesRetired;
        piece->RecObj();
        return;
    }
    piece->ChangeSpline(ConveyorMgr::Instance().Spline(1));
}

} // namespace game
