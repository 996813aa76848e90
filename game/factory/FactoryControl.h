#pragma once

#include "engine/core/Component.h"

#include <string>

namespace game {

class DisplayControl;

// One production line: its machines once it is bought, otherwise its fenced plot with the pad
// that buys it. Line `bh` keeps its state under "ISLOCK" + bh.
class FactoryControl : public engine::Component {
public:
    int bh = 0;
    std::string ISLOCK;
    bool m_isLock = true;
    engine::GameObject* UnlockMachine = nullptr;
    engine::GameObject* LockMachine = nullptr;
    engine::GameObject* UnlockAnim = nullptr;
    engine::GameObject* DisplaySign = nullptr;
    DisplayControl* displayControl = nullptr;
    bool IsZero = false;
    // The pad on the plot ("lockPad"); shown only while the line is locked.
    engine::GameObject* LockPad = nullptr;

    void Awake() override;
    void Start() override;

    // Finds the line's parts; safe to call again.
    void OnStart();
    void SetView();
    // The first line: unlocked at once, without an animation.
    void SetView0();
    // Bought: unlocked now (and stored), the machines appear when the animation ends.
    void UnLockDemo();

    bool isLock() const { return m_isLock; }
    // Unlocking grants one more porter slot on the hiring panel; the value is stored.
    void SetisLock(bool value);

    void Load(const nlohmann::json& v) override;
    void Dump(nlohmann::json& out) const override;

private:
    const std::string& Key();
    // The stored state, as a sound one for the factory's level, without the setter's effects.
    void LoadStored();
};

} // namespace game
