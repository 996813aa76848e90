/*
 * Moves a conveyor piece by pairing it with a marker object that rides the spline. Launch takes
 * both from the pool and OnStart ties them together; from then on Update copies the marker's
 * position each frame. Changes of spline go to the marker's follower, while looks and rotation
 * belong to the piece. RecObj ends the ride by returning both objects and dropping the links
 * between them.
 */
#include "game/factory/ChocolateControl.h"

#include "game/core/ObjectPool.h"
#include "game/core/Util.h"
#include "game/factory/ConveyorMgr.h"

#include "engine/spline/SplineFollower.h"

#include <nlohmann/json.hpp>

namespace game {

void ChocolateControl::Update() {
    // Only the position follows the marker; the piece turns only at the corners.
    if (EndTrans)
        transform().SetPosition(EndTrans->transform().position());
}

ChocolateControl* ChocolateControl::Launch(engine::Spline* spline, const glm::vec3& markerAt,
                                           const glm::vec3& pieceAt, float speed) {
    if (!spline)
        return nullptr;
    ObjectPool& pool = ObjectPool::Instance();
    engine::GameObject* marker = pool.Get("Factory", "FollowObj", false);
    engine::GameObject* go = pool.Get("Factory", "Chocolate", false);
    auto* follower = marker ? marker->GetComponent<engine::SplineFollower>() : nullptr;
    auto* piece = go ? go->GetComponent<ChocolateControl>() : nullptr;
    // Both halves are needed, so if either is missing or lacks its component, whatever was taken
    // goes back to the pool and the caller gets null.
    if (!follower || !piece) {
        if (marker)
            pool.Recycle(marker, true);
        if (go)
            pool.Recycle(go, true);
        return nullptr;
    }
    marker->transform().SetPosition(markerAt);
    follower->followSpeed = speed; // kept for the whole ride
    follower->SetSpline(spline, 0.0);
    go->transform().SetPosition(pieceAt);
    // Comes after the marker is placed and on its spline, because OnStart reads the marker's
    // position and follower.
    piece->OnStart(marker);
    return piece;
}

void ChocolateControl::OnStart(engine::GameObject* marker) {
    EndTrans = marker;
    splineFollower = marker ? marker->GetComponent<engine::SplineFollower>() : nullptr;
    FindLooks();
    for (engine::GameObject* look : condition)
        look->SetActive(false);
    if (!condition.empty())
        condition[0]->SetActive(true);
    // A piece from the pool shows a raw look again whatever it was before.
    nowbh = -1;
    // With nowbh at -1 this cannot return early as a repeat, so look 0 is applied even if the last
    // ride also ended on it.
    ChangeCondition(0);
    if (EndTrans)
        transform().SetPosition(EndTrans->transform().position());
}

void ChocolateControl::FindLooks() {
    Util::ListChildrenOnce(gameObject(), condition);
}

void ChocolateControl::ChangeCondition(int bh) {
    if (bh == nowbh)
        return;
    for (engine::GameObject* look : condition)
        look->SetActive(false);
    // An index outside the list leaves every look hidden, yet is still remembered: with three
    // looks, 3 shows nothing.
    if (bh >= 0 && bh < static_cast<int>(condition.size()))
        condition[static_cast<size_t>(bh)]->SetActive(true);
    nowbh = bh;
}

void ChocolateControl::ChangeSpline(engine::Spline* spline) {
    // A null spline leaves the marker on the one it has.
    if (splineFollower && spline)
        splineFollower->SetSpline(spline, 0.0);
}

void ChocolateControl::ChangRotate(bool isdefault) {
    transform().SetLocalEulerAngles(isdefault ? glm::vec3(0, 90, 0) : glm::vec3(0, 0, 0));
}

void ChocolateControl::RecObj() {
    ObjectPool& pool = ObjectPool::Instance();
    // Must run while the follower is still known; it is cleared further down, before the marker is
    // returned.
    if (splineFollower)
        splineFollower->SetSpline(ConveyorMgr::Instance().Spline(0), 0.0);
    ChangRotate(false);
    // The next release gives the piece its line; none is carried over from this ride.
    ShuntNum = 0;
    // The active checks here and on the marker keep a repeated call from recycling the same object
    // twice.
    if (gameObject()->activeSelf())
        pool.Recycle(gameObject(), false);
    splineFollower = nullptr;
    if (EndTrans && EndTrans->activeSelf())
        pool.Recycle(EndTrans, false);
    // Update stops following once this is null; otherwise the piece would track a marker that the
    // pool may have given to another ride.
    EndTrans = nullptr;
}

void ChocolateControl::Dump(nlohmann::json& out) const {
    out["nowbh"] = nowbh;
    out["ShuntNum"] = ShuntNum;
    out["hasMarker"] = EndTrans != nullptr;
}

} // namespace game
