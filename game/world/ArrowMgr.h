#pragma once

#include "game/core/Singleton.h"

#include "engine/core/GameObject.h"

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace game {

// The guide that leads a new player through the first loop: one marker at a time over where
// to go next (the first crate, the intake, line 1's pickup, the first shelf, the first counter),
// each step finished by what the player achieves there. Once the last is done the guide is
// gone for good.
class ArrowMgr : public Singleton<ArrowMgr> {
public:
    static constexpr const char* ENDNOW = "ENDNOW";
    static constexpr int StepCount = 5;

    engine::GameObject* ArrowF = nullptr;
    engine::GameObject* Arrow = nullptr;
    std::vector<engine::GameObject*> ArrowSum;
    int numnow = 0;
    bool m_endnow = false;
    int num = 0;

    // Reads the end flag, makes a fresh "ArrowF" and builds the markers; false when the
    // marker template is missing.
    bool Init();
    bool InitArrow();
    void InitMsg() {}
    void Clear() {}
    void ClearMsg() {}
    void Dump(nlohmann::json& out) const;

    // Moves on past every step already achieved and shows the marker of the step reached.
    void ArrowBh();
    bool IsEnd() const;
    void UnActive();
    // True when step `step`'s goal holds now.
    static bool StepDone(int step);

    // The guide has ended for good (customers then ask for more than one piece).
    bool endnow() const { return m_endnow; }
    void Setendnow(bool value);
};

} // namespace game
