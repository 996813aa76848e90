#pragma once

#include "game/core/Singleton.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// Customers: where they spawn, walk and leave, and how often a new one arrives.
class CustomerMgr : public Singleton<CustomerMgr> {
public:
    bool Init() { return true; }
    // The spawn step, run after every frame's updates.
    void OnUpdate() {}
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
