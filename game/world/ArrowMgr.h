#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The guide arrow that leads a new player through the first loop.
class ArrowMgr : public Singleton<ArrowMgr> {
public:
    engine::GameObject* root = nullptr;

    bool Init();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
