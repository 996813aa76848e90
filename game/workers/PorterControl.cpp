/*
 * Runs a porter that loads chocolate at the factory pickup and unloads it at market shelves, with
 * an occasional sleep once it is full. Update polls a timer per state and picks the next target,
 * while outside calls change the load one piece at a time through IsCarryChocolate and
 * RemoveChocolate. The count nowNum ties the parts together: it indexes the slots on the porter,
 * fills the label, and is stored so the load survives a restart. FindParts must have run before
 * slots are used, and the calls that may come before Start run it themselves.
 */
#include "game/workers/PorterControl.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/Util.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/RecycleFx.h"
#include "game/market/MarketMgr.h"
#include "game/workers/LevelUpFx.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace game {

namespace {
const std::string kAddFxLvTrue = "AddFxLvTrue";
const std::string kDizzyFxEnd = "dizzyFxEnd";
const std::string kSpeed = "speed";
const std::string kDizzy = "dizzy";
const std::string kCarrying = "Carrying";
const std::string kFx = "Fx";
const std::string kHitFx = "hitFX";

const char* ConditionName(PorterCondition c) {
    switch (c) {
    case PorterCondition::Chocolate:
        return "Chocolate";
    case PorterCondition::Display:
        return "Display";
    case PorterCondition::Sleep:
        return "Sleep";
    }
    return "Chocolate";
}

const char* CarryName(PorterCarryCondition c) {
    switch (c) {
    case PorterCarryCondition::None:
        return "None";
    case PorterCarryCondition::Carry:
        return "Carry";
    case PorterCarryCondition::full:
        return "full";
    }
    return "None";
}
} // namespace

// The slots have to be listed before RestoreLoad can fill them.
void PorterControl::Start() {
    FindParts();
    ReSetCapacity();
    RestoreLoad();
}

void PorterControl::RestoreLoad() {
    // Its slot set the kind and the capacity when it made the porter, before this start.
    if (bh < 1)
        return;
    // Held in a local so that SaveLoad, which skips an empty loadKey_, writes nothing during the
    // loop. Otherwise the first restored piece would overwrite a stored load of 3 with 1.
    std::string key = LocalSave::NumberedKey(PORTERCARRY, bh);
    // The load is limited by both the capacity and the slots that exist: capacity 5 with 4 slots
    // leaves room for 4.
    const int room = std::max(0, std::min(maxNum, static_cast<int>(ChocolateSum.size())));
    const int load = LocalSave::GetCount(key, room, 0);
    // Loaded as at the pickup; a full stack then sends it to the shelves on its next frame.
    for (int i = 0; i < load; ++i) {
        IsCarryChocolate(2 * bh + 1);
        // IsCarryChocolate counts the piece but does not show its slot, so that is done here.
        ChocolateSum[static_cast<size_t>(i)]->SetActive(true);
    }
    loadKey_ = std::move(key); // from now on every change of the load is stored
}

// Runs once; a second pass would hide slots that already carry chocolate.
void PorterControl::FindParts() {
    if (partsFound_)
        return;
    partsFound_ = true;
    animator = GetComponent<engine::Animator>();
    m_Agent = GetComponent<engine::NavMeshAgent>();
    ChocolateF = gameObject()->Find("ChocolateEndF");
    ChocolateSum.clear();
    chocolateEndControls.clear();
    if (ChocolateF)
        for (auto& slot : ChocolateF->children()) {
            // Both lists grow together, with null kept for a slot without a look, so one index
            // serves both.
            ChocolateSum.push_back(slot.get());
            chocolateEndControls.push_back(slot->GetComponent<ChocolateEndControl>());
            if (chocolateEndControls.back()) // its looks listed now, not with the first carried
                chocolateEndControls.back()->FindLooks();
            slot->SetActive(false);
        }
    fxhit = Util::GetChildControl<engine::ParticleSystem>(gameObject(), "hitFX");
    capacity = gameObject()->Find("capacity");
    capatxt = Util::GetChildControl<engine::Text>(gameObject(), "capacity/num");
}

void PorterControl::Update() {
    // The load label faces the camera whichever way the porter walks.
    if (capacity && capacity->activeSelf())
        capacity->transform().SetEulerAngles({50.0f, 0.0f, 0.0f});
    if (animator) {
        const float top = m_Agent ? m_Agent->speed : 0.0f;
        animator->SetFloat(kSpeed,
                           m_Agent && top > 0.0f ? glm::length(m_Agent->velocity()) / top : 0.0f);
    }
    // Scales the state timers only; the walking speed belongs to the agent.
    const float dt = speed * engine::Time::deltaTime();
    switch (porterCondition) {
    case PorterCondition::Chocolate:
        if (nowTime < conditionTime[0]) {
            nowTime += dt;
            // Full before the check: off to a shelf on the next frame.
            if (CourierFull())
                FullUp(nextTime);
            return;
        }
        // Reached when the wait was already over as the stack filled. Display then starts from
        // zero and waits its full time before choosing a shelf.
        if (CourierFull()) {
            FullUp(0.0f);
            return;
        }
        // The target is asked for again after each full wait, so the porter follows a pickup that
        // changes.
        WalkTo(FactoryMgr::Instance().GetChococlatePos(bh));
        nowTime = 0.0f;
        return;
    case PorterCondition::Display:
        if (nowTime < conditionTime[1]) {
            nowTime += dt;
            return;
        }
        // An empty porter turns back to the pickup; one with pieces left looks for a shelf again,
        // which may be a different one.
        if (porterCarryCondition == PorterCarryCondition::None)
            porterCondition = PorterCondition::Chocolate;
        else
            WalkTo(MarketMgr::Instance().GetDisplayPos(bh));
        nowTime = 0.0f;
        return;
    case PorterCondition::Sleep:
        if (nowTime < conditionTime[2]) {
            nowTime += dt;
            return;
        }
        // The state stays Sleep through the wake-up; dizzyFxEnd changes it to Display later.
        RemovedizzyFx();
        nowTime = 0.0f;
        return;
    }
}

// Rolls a one in nine chance of sleep. Both outcomes leave the Chocolate state, so the roll is
// made once per full load and not on every frame.
void PorterControl::FullUp(float timerAfterwards) {
    if (engine::Random::Range(1, 10) == 1) {
        AdddizzyFx();
        nowTime = 0.0f;
    } else {
        porterCondition = PorterCondition::Display;
        nowTime = timerAfterwards;
    }
}

void PorterControl::WalkTo(engine::GameObject* target) {
    // No pickup or no shelf with room: it keeps its last way and asks again at its next check.
    if (target && m_Agent)
        m_Agent->SetDestination(target->transform().position());
}

// Before the parts are found there is no label to refresh; Start writes it then.
void PorterControl::SetMaxNum(int value) {
    maxNum = value;
    // A raised capacity makes room again on a full stack.
    if (porterCarryCondition == PorterCarryCondition::full && nowNum < maxNum)
        porterCarryCondition = PorterCarryCondition::Carry;
    if (partsFound_)
        ReSetCapacity();
}

void PorterControl::ReSetCapacity() {
    if (capatxt)
        capatxt->text = std::to_string(nowNum) + "/" + std::to_string(maxNum);
}

// Limited by the slots alone, not by maxNum, so a slot can be returned even when the porter is
// full.
engine::GameObject* PorterControl::NextFreeSlot() const {
    return nowNum >= 0 && static_cast<size_t>(nowNum) < ChocolateSum.size()
               ? ChocolateSum[static_cast<size_t>(nowNum)]
               : nullptr;
}

// The top piece sits one below the count: with nowNum at 3 it is slot 2.
engine::GameObject* PorterControl::TopSlot() const {
    return nowNum > 0 && static_cast<size_t>(nowNum) <= ChocolateSum.size()
               ? ChocolateSum[static_cast<size_t>(nowNum - 1)]
               : nullptr;
}

// Adds one piece of the given code, and ignores the call when the stack is full or no slot is
// left. Showing the slot is left to the caller.
void PorterControl::IsCarryChocolate(int code) {
    FindParts();
    if (porterCarryCondition == PorterCarryCondition::full ||
        static_cast<size_t>(nowNum) >= ChocolateSum.size())
        return;
    porterCarryCondition = PorterCarryCondition::Carry;
    if (animator)
        animator->SetBool(kCarrying, true);
    // Uses nowNum before it is raised, since the old count is the index of the new piece.
    if (ChocolateEndControl* look = chocolateEndControls[static_cast<size_t>(nowNum)])
        look->OnStart(code);
    ++nowNum;
    ReSetCapacity();
    SaveLoad();
    // With maxNum at 2, the first piece leaves the state at Carry and the second raises nowNum to
    // 2 and sets full.
    if (nowNum >= maxNum)
        porterCarryCondition = PorterCarryCondition::full;
}

void PorterControl::SaveLoad() const {
    if (!loadKey_.empty())
        LocalSave::SetCount(loadKey_, nowNum);
}

int PorterControl::GetEndChocolatebh2D() const {
    if (nowNum <= 0 || static_cast<size_t>(nowNum) > chocolateEndControls.size())
        return 0;
    const ChocolateEndControl* look = chocolateEndControls[static_cast<size_t>(nowNum - 1)];
    // Integer halving joins each even code with the odd one after it: 6 and 7 both give 3. Zero
    // stands for no piece or no look.
    return look ? look->bh / 2 : 0;
}

void PorterControl::RemoveChocolate() {
    if (nowNum <= 0)
        return;
    if (nowNum > 1) {
        ChocolateSum[static_cast<size_t>(nowNum - 1)]->SetActive(false);
        --nowNum;
        // Taking one piece off a full stack makes room again, so full must fall back to Carry.
        porterCarryCondition = PorterCarryCondition::Carry;
        ReSetCapacity();
        SaveLoad();
        return;
    }
    if (animator)
        animator->SetBool(kCarrying, false);
    // The last piece also ends the carrying pose and the shelf round.
    porterCarryCondition = PorterCarryCondition::None;
    ChocolateSum[0]->SetActive(false);
    nowNum = 0;
    ReSetCapacity();
    SaveLoad();
    // The timer keeps its value: back to the pickup at the next five-second check.
    porterCondition = PorterCondition::Chocolate;
}

// May be called before Start, so the parts are found first and the label shows the present
// capacity.
void PorterControl::AddFxLv(float waitTime) {
    FindParts();
    ReSetCapacity();
    Invoke(kAddFxLvTrue, waitTime, [this] { ShowLevelUpFx(gameObject()); });
}

// Sets the state itself, unlike the wake-up, which leaves that to dizzyFxEnd.
void PorterControl::AdddizzyFx() {
    porterCondition = PorterCondition::Sleep;
    if (animator)
        animator->SetBool(kDizzy, true);
    if (fxhit)
        fxhit->Stop();
    if (asleep_)
        return; // already holds its effect
    asleep_ = true;
    FxDizzy = TakeSleepFx(gameObject());
}

void PorterControl::RemovedizzyFx() {
    // Woken twice within its wake-up, the effect would go back to the pool twice and two later
    // sleepers would share it: only the first wake counts.
    if (!asleep_)
        return;
    asleep_ = false;
    CancelInvoke(kDizzyFxEnd);
    if (animator)
        animator->SetBool(kDizzy, false);
    if (fxhit)
        fxhit->Play();
    ObjectPool& pool = ObjectPool::Instance();
    // Parented to the pool and not to the porter, so the burst stays where it was woken, one unit
    // above its origin, and returns by itself.
    if (engine::GameObject* burst = pool.Get(kFx, kHitFx, pool.PoolTrans(), false)) {
        burst->transform().SetPosition(transform().position() + glm::vec3{0.0f, 1.0f, 0.0f});
        if (auto* recycle = burst->GetComponent<RecycleFx>())
            recycle->OnceDemo(1.0f);
    }
    if (FxDizzy) {
        pool.Recycle(FxDizzy, true);
        FxDizzy = nullptr;
    }
    // The porter rises for WakeUpSeconds before it works again.
    Invoke(kDizzyFxEnd, WakeUpSeconds, [this] { dizzyFxEnd(); });
}

// Sleep follows a full load, so it resumes with the shelves. The timer starts at nextTime, as when
// a stack fills early, to skip the wait.
void PorterControl::dizzyFxEnd() {
    porterCondition = PorterCondition::Display;
    nowTime = nextTime;
}

void PorterControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["porterCondition"] = ConditionName(porterCondition);
    out["porterCarryCondition"] = CarryName(porterCarryCondition);
    out["nowNum"] = nowNum;
    out["maxNum"] = maxNum;
    out["nowTime"] = nowTime;
    out["asleep"] = asleep_;
    out["capacity"] = capatxt ? capatxt->text : "";
}

} // namespace game
