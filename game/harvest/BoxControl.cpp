#include "game/harvest/BoxControl.h"

#include "game/harvest/CocoaControl.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace game {

namespace {

// Farmers walk on the workers' layer with the tag "Player"; the character and porters do not
// fetch crates.
bool IsFarmer(const engine::Collider* other) {
    return other && other->layer() == 7 && other->CompareTag("Player");
}

} // namespace

void BoxControl::Start() {
    if (gameObject()->parent())
        _cocoaControl = gameObject()->parent()->GetComponent<cocoaControl>();
}

void BoxControl::OnTriggerEnter(engine::Collider* other) {
    if (IsFarmer(other))
        person.push_back(other->gameObject());
}

void BoxControl::OnTriggerExit(engine::Collider* other) {
    if (!IsFarmer(other))
        return;
    if (auto it = std::find(person.begin(), person.end(), other->gameObject()); it != person.end())
        person.erase(it);
}

void BoxControl::Update() {
    if (!_cocoaControl || _cocoaControl->isMoveCocoa || !BoxMoveOnce || isEmpty)
        return;
    for (engine::GameObject* farmer : person) {
        if (_cocoaControl->BoxToPlayer(farmer, nowNum)) {
            // The one who took it is served; the others walk in again to be considered.
            ClearPerson();
            BoxMoveOnce = false;
            return;
        }
    }
}

void BoxControl::ClearPerson() {
    person.clear();
}

void BoxControl::Dump(nlohmann::json& out) const {
    out["isFull"] = isFull;
    out["isEmpty"] = isEmpty;
    out["nowNum"] = nowNum;
    out["BoxMoveOnce"] = BoxMoveOnce;
}

} // namespace game
