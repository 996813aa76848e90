/*
 * Counts pieces into a line's buffer and launches them onto its branch on a timer. RouteAt sorts
 * what enters the volume, and a piece kept here goes back to the pool and survives only as a count
 * in nowNum. Update runs the timer while that count is above zero and calls Release, which
 * launches a newly pooled piece and takes one off the count.
 */
#include "game/factory/ContainersControl.h"

#include "game/factory/Bodies.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/ConveyorMgr.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/LineNumber.h"
#include "game/factory/LineRoute.h"
#include "game/factory/MoldControl.h"

#include "engine/core/Engine.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <string>

namespace game {

void ContainersControl::Start() {
    bh = LineNumber::FromAncestor(gameObject(), 3);
    engine::GameObject* text = gameObject()->Find("Canvas/Text");
    numtxt = text ? text->GetComponent<engine::Text>() : nullptr;
    engine::GameObject* up = gameObject()->parent() ? gameObject()->parent()->parent() : nullptr;
    engine::GameObject* mold = up ? up->Find("moldingMachine/Mold") : nullptr;
    moldControl = mold ? mold->GetComponent<MoldControl>() : nullptr;
    ReSetUI();
}

void ContainersControl::Update() {
    // A mold speed of 0.5 gives 1.5, so the 3 s wait lasts 2 s. Release passes the same figure on
    // as the belt speed.
    chocolateSpeednow = chocolateSpeed + (moldControl ? moldControl->GetSpeed() : 0.0f);
    if (nowNum <= 0)
        return; // an empty buffer's timer keeps its value
    if (nowTime < maxTime) {
        nowTime += chocolateSpeednow * engine::Time::deltaTime();
        return;
    }
    // The timer restarts even when the launch fails, so the next try comes a full wait later.
    Release();
    nowTime = 0.0f;
}

void ContainersControl::OnTriggerEnter(engine::Collider* other) {
    ChocolateControl* piece = Bodies::Piece(other);
    if (!piece)
        return;
    shunt = piece->ShuntNum == bh;
    switch (RouteAt(bh, piece->ShuntNum, FactoryMgr::Instance().FactoryLv())) {
    case LineRoute::Mine:
        piece->RecObj();
        ++nowNum;
        ReSetUI();
        break;
    case LineRoute::Onward:
        piece->ChangeSpline(ConveyorMgr::Instance().Spline(2 * bh + 1));
        break;
    case LineRoute::Closed:
        ++ConveyorMgr::Instance().piecesRetired;
        piece->RecObj();
        break;
    }
}

void ContainersControl::Release() {
    const glm::vec3 here = transform().position();
    // Put down beside the buffer, outside its volume, so it is not taken in again.
    ChocolateControl* piece =
        ChocolateControl::Launch(ConveyorMgr::Instance().Spline(2 * bh), here,
                                 here + glm::vec3(-1.0f, 0.0f, 0.0f), chocolateSpeednow);
    if (!piece)
        return;
    // The look of the piece taken in was not kept: whatever went in comes out roasted.
    piece->ChangeCondition(1);
    // A piece from the pool carries no line of its own: it is this line's.
    piece->ShuntNum = bh;
    // Reached only after a successful launch, so a failed one does not lose a piece from the
    // count.
    --nowNum;
    ReSetUI();
}

void ContainersControl::ReSetUI() {
    if (numtxt)
        numtxt->text = std::to_string(nowNum);
}

void ContainersControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["nowNum"] = nowNum;
    out["nowTime"] = nowTime;
    out["chocolateSpeednow"] = chocolateSpeednow;
    out["shunt"] = shunt;
}

} // namespace game
