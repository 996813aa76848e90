/*
 * Shows the bend or the tee of a line's junction and routes the pieces that enter its volume. The
 * model is set in Start and again on each FactoryLvChange message, while routing reads the factory
 * level afresh for each piece and so does not wait for that message.
 */
#include "game/factory/Corner1Control.h"

#include "game/core/Send.h"
#include "game/factory/Bodies.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/ConveyorMgr.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/LineNumber.h"
#include "game/factory/LineRoute.h"

#include <nlohmann/json.hpp>

namespace game {

void corner1Control::Start() {
    bh = LineNumber::FromAncestor(gameObject(), 3);
    corner1 = gameObject()->Find("mech_corner_1");
    corner2 = gameObject()->Find("mech_corner_2");
    ReSetUI();
    // The flag keeps a second Start from registering twice, and OnDestroy from removing a callback
    // that was not registered.
    if (!listening_) {
        Send::RegisterMsg(SendType::FactoryLvChange,
                          BroadcastCallBack::Of(this, &corner1Control::OnFactoryLvChange));
        listening_ = true;
    }
}

void corner1Control::OnDestroy() {
    if (listening_)
        Send::UnregisterMsg(SendType::FactoryLvChange,
                            BroadcastCallBack::Of(this, &corner1Control::OnFactoryLvChange));
    listening_ = false;
}

void corner1Control::OnFactoryLvChange(MsgPayload) {
    ReSetUI();
}

void corner1Control::ReSetUI() {
    // At level 3 only junction 3 shows the bend; those before and after it show the tee.
    const bool last = FactoryMgr::Instance().FactoryLv() == bh;
    if (corner1)
        corner1->SetActive(last);
    if (corner2)
        corner2->SetActive(!last);
}

void corner1Control::OnTriggerEnter(engine::Collider* other) {
    ChocolateControl* piece = Bodies::Piece(other);
    if (!piece)
        return;
    shunt = piece->ShuntNum == bh;
    ConveyorMgr& conveyor = ConveyorMgr::Instance();
    switch (RouteAt(bh, piece->ShuntNum, FactoryMgr::Instance().FactoryLv())) {
    case LineRoute::Mine:
        piece->ChangRotate(false);
        piece->ChangeSpline(conveyor.Spline(2 * bh));
        break;
    case LineRoute::Onward:
        piece->ChangeSpline(conveyor.Spline(2 * bh + 1));
        break;
    case LineRoute::Closed:
        ++conveyor.piecesRetired;
        piece->RecObj();
        break;
    }
}

void corner1Control::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["shunt"] = shunt;
    out["bend"] = corner1 && corner1->activeSelf();
}

} // namespace game
