#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

namespace game {

// The guide arrow that leads a new player through the first loop.
class ArrowMgr : public Singleton<ArrowMgr> {
public:
    static constexpr const char* ENDNOW = "ENDNOW";

    engine::GameObject* root = nullptr;
    bool m_endnow = false;

    bool Init();
    // The guide has ended for good (customers then ask for more than one piece).
    bool endnow() const { return m_endnow; }
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;
};

} // namespace game
