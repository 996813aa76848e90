/*
 * Holds whether one line is locked and shows the models that match. Start loads the stored lock,
 * checks it against the factory's level and only then sets the view. Later changes go through
 * SetisLock, which stores them and gives the HUD a porter slot for an unlock.
 */
#include "game/factory/FactoryControl.h"

#include "game/core/LocalSave.h"
#include "game/factory/DisplayControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/ui/BattleWindow.h"

#include "engine/assets/JsonValues.h"
#include "engine/log/Log.h"

#include <nlohmann/json.hpp>

namespace game {

void FactoryControl::Awake() {
    OnStart();
}

void FactoryControl::Start() {
    LoadStored();
    OnStart();
    SetView();
    if (IsZero)
        SetView0();
}

const std::string& FactoryControl::Key() {
    // Built on the first call and then kept, so bh must be loaded before that; a later change of
    // bh would not change the key.
    if (ISLOCK.empty())
        ISLOCK = LocalSave::NumberedKey("ISLOCK", bh);
    return ISLOCK;
}

void FactoryControl::LoadStored() {
    const bool stored = LocalSave::GetBool(Key(), true);
    const int level = FactoryMgr::Instance().FactoryLv();
    if (!stored && bh > level) {
        // A line the factory's level has not reached yet cannot have been bought.
        engine::Log::Warning("stored \"" + ISLOCK + "\" says unlocked beyond factory level " +
                             std::to_string(level) + ", keeping line " + std::to_string(bh) +
                             " locked");
        m_isLock = true;
        return;
    }
    if (stored && bh >= 1 && bh <= level) {
        // The level counts this line as bought: a store cut off before the line was marked
        // unlocked gets it now, with its porter slot, so the factory does not dead-end.
        engine::Log::Warning("stored \"" + ISLOCK + "\" says locked within factory level " +
                             std::to_string(level) + ", unlocking line " + std::to_string(bh));
        // Set first so that SetisLock sees a change; with m_isLock already false it would return
        // without storing the unlock or adding the slot.
        m_isLock = true;
        SetisLock(false);
        return;
    }
    m_isLock = stored;
}

void FactoryControl::OnStart() {
    engine::GameObject* go = gameObject();
    UnlockMachine = go->Find("UnlockMachine");
    LockMachine = go->Find("LockMachine");
    UnlockAnim = go->Find("UnlockAnim");
    LockPad = go->Find("lockPad");
    engine::GameObject* display = go->Find("UnlockMachine/productionDisplay/Display");
    displayControl = display ? display->GetComponent<DisplayControl>() : nullptr;
    DisplaySign = go->Find("UnlockMachine/productionDisplay/Display/signC");
}

void FactoryControl::SetView() {
    if (UnlockMachine)
        UnlockMachine->SetActive(!m_isLock);
    if (LockMachine)
        LockMachine->SetActive(m_isLock);
    if (UnlockAnim)
        UnlockAnim->SetActive(false);
    if (LockPad)
        LockPad->SetActive(m_isLock);
}

void FactoryControl::SetView0() {
    if (UnlockMachine)
        UnlockMachine->SetActive(true);
    if (LockMachine)
        LockMachine->SetActive(false);
    if (UnlockAnim)
        UnlockAnim->SetActive(false);
    if (LockPad)
        LockPad->SetActive(false);
    SetisLock(false);
}

// The unlock is stored before the animation is switched on, so cutting the animation short doesn't
// lose it. On that path the locked and unlocked models are not swapped here.
void FactoryControl::UnLockDemo() {
    SetisLock(false);
    if (LockPad)
        LockPad->SetActive(false);
    if (UnlockAnim)
        UnlockAnim->SetActive(true);
    else
        SetView();
}

void FactoryControl::SetisLock(bool value) {
    // Without this test, unlocking an open line again would add another porter slot.
    if (value == m_isLock)
        return;
    m_isLock = value;
    if (!value) {
        if (BattleWindow* hud = BattleWindow::Instance()) {
            hud->SetLockPorterNum(hud->LockPorterNum() + 1);
            hud->ReSetEmployUI();
        }
    }
    LocalSave::SetBool(Key(), value);
}

void FactoryControl::Load(const nlohmann::json& v) {
    // The line, kind or counter it stands for: there are five lines and kinds, fewer counters.
    bh = engine::ReadWhole(v, "bh", bh, 0, 5);
    IsZero = v.value("IsZero", IsZero);
}

void FactoryControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["isLock"] = m_isLock;
    out["IsZero"] = IsZero;
}

} // namespace game
