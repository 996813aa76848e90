/*
 * Runs a hired farmer as a timed state machine: pick a tree, chop, fetch the full crate, carry it
 * to the intake, and sometimes sleep. Update moves between states once Waited says the current one
 * has lasted long enough, while outside calls push it along: AddBox hands over a crate, UseBox
 * empties it and WakeUp ends a sleep. OnStart has to run first, since Update does nothing before
 * it. The flag hasBox is stored at every hand-over, so a crate under way survives a restart.
 */
#include "game/workers/FarmerControl.h"

#include "game/core/EMath.h"
#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/Util.h"
#include "game/harvest/CocoaThrow.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/WoodBacketControl.h"
#include "game/workers/AttrackControl_Farmer.h"
#include "game/workers/LevelUpFx.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/nav/NavMeshAgent.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace game {

namespace {
// The carried crate hangs from a spine bone of the model, so it follows the body's animation.
const char* const kBackCratePath =
    "Armature/mixamorig:Hips/mixamorig:Spine/mixamorig:Spine1/mixamorig:Spine2/woodBacket";
const std::string kAddFxLvTrue = "AddFxLvTrue";
const std::string kSpeed = "speed";
const std::string kDizzy = "dizzy";
const std::string kCarrying = "Carrying";
const std::string kGetCocoa = "getCocoa";
const std::string kUpper = "upper";
const std::string kGarden = "garden";
const std::string kCrate = "woodBacket";
// Where a farmer stands to chop, beside its tree.
const glm::vec3 kChopOffset{1.5f, 0.0f, 0.0f};

const char* ConditionName(FarmerCondition c) {
    switch (c) {
    case FarmerCondition::None:
        return "None";
    case FarmerCondition::AttrackTree:
        return "AttrackTree";
    case FarmerCondition::GetBox:
        return "GetBox";
    case FarmerCondition::MoveBox:
        return "MoveBox";
    case FarmerCondition::Sleep:
        return "Sleep";
    }
    return "None";
}
} // namespace

// Finds the parts and resets the state before any level is applied. SetOnceAttrackTimes has no
// effect until the chopping trigger has been found here.
void FarmerControl::OnStart(int _bh) {
    bh = _bh;
    m_Agent = GetComponent<engine::NavMeshAgent>();
    animator = GetComponent<engine::Animator>();
    fxhit = Util::GetChildControl<engine::ParticleSystem>(gameObject(), "hitFX");
    Box = gameObject()->Find(kBackCratePath);
    CocoaSum.clear();
    if (Box) {
        // The crate's first child holds the pod pieces; their number also sets how full the flying
        // crate looks in AddBox.
        if (engine::GameObject* pieces = Box->GetChild(0))
            for (auto& piece : pieces->children()) {
                CocoaSum.push_back(piece.get());
                piece->SetActive(false);
            }
        Box->SetActive(false);
    }
    attrackControl_Farmer =
        Util::GetChildControl<AttrackControl_Farmer>(gameObject(), "AttrackPos");
    if (attrackControl_Farmer)
        attrackControl_Farmer->farmerControl = this;
    farmerCondition = FarmerCondition::None;
    nowTime = 0.0f;
    started_ = true;
    crateKey_ = LocalSave::NumberedKey(FARMERCARRY, bh);
    // A farmer that was on its way with a crate when the game closed still carries it there.
    if (LocalSave::GetLevel(crateKey_, 0, 1, 0) == 1) {
        // The flag comes first because GetMachinePos refuses to walk without it. RecycleBox with
        // null then shows the crate on the back with no flight.
        hasBox = true;
        RecycleBox(nullptr);
        SetCondition(FarmerCondition::MoveBox);
        GetMachinePos();
    }
}

// The key is empty until OnStart has built it, and nothing is stored before that.
void FarmerControl::SaveCrate() const {
    if (!crateKey_.empty())
        LocalSave::SetCount(crateKey_, hasBox ? 1 : 0);
}

void FarmerControl::Update() {
    if (!started_)
        return;
    const float top = m_Agent ? m_Agent->speed : 0.0f;
    // The share of top speed, from 0 at rest to about 1 at full walk; a zero top speed gives 0
    // instead of a division by zero. Above a tenth the farmer counts as moving and the chop tick
    // starts no swing.
    const float r = m_Agent && top > 0.0f ? glm::length(m_Agent->velocity()) / top : 0.0f;
    if (attrackControl_Farmer)
        attrackControl_Farmer->IsMove = r > 0.1f;
    if (animator)
        animator->SetFloat(kSpeed, r);

    switch (farmerCondition) {
    case FarmerCondition::None:
        // When neither a tree nor a crate is found the timer is not reset, so the garden is asked
        // again on every following frame.
        if (!Waited())
            return;
        if (GetTreePos())
            SetCondition(FarmerCondition::AttrackTree);
        // The full crate wins over the tree.
        if (GetBoxPos())
            SetCondition(FarmerCondition::GetBox);
        return;
    case FarmerCondition::AttrackTree:
        FaceTree();
        if (!Waited())
            return;
        // With no crate ready it passes through None, which picks a tree afresh after its short
        // wait.
        SetCondition(GetBoxPos() ? FarmerCondition::GetBox : FarmerCondition::None);
        return;
    case FarmerCondition::GetBox:
        if (!Waited())
            return;
        // GetMachinePos succeeds only once AddBox has set hasBox. If no crate was handed over in
        // time, the farmer drops to None and asks the garden again from there.
        SetCondition(GetMachinePos() ? FarmerCondition::MoveBox : FarmerCondition::None);
        return;
    case FarmerCondition::MoveBox:
        // The minimum time alone does not end this state: it lasts until UseBox clears hasBox at
        // the intake.
        if (!Waited() || hasBox)
            return;
        // The range excludes its upper end, as the blow count also relies on, so this is a one in
        // nine chance of falling asleep.
        if (engine::Random::Range(1, 10) == 1) {
            SetCondition(FarmerCondition::Sleep);
            AdddizzyFx();
        } else {
            SetCondition(FarmerCondition::None);
        }
        return;
    case FarmerCondition::Sleep:
        if (!Waited())
            return;
        // Also returns the state to None, so no SetCondition is needed here.
        RemovedizzyFx();
        return;
    }
}

// Adds this frame's time only while the minimum is not reached, and reports true from the next
// call on. With a wait of 0.5 and a timer at 0.49, this call still returns false even though it
// lifts the timer past 0.5.
bool FarmerControl::Waited() {
    // The enum's values index the array, so a new state needs its own entry in ConditionTime.
    const float least = ConditionTime[static_cast<size_t>(farmerCondition)];
    if (nowTime < least) {
        nowTime += behaviourSpeed * engine::Time::deltaTime();
        return false;
    }
    return true;
}

// Every state starts its wait from zero; changing farmerCondition directly would carry over the
// old state's time.
void FarmerControl::SetCondition(FarmerCondition next) {
    farmerCondition = next;
    nowTime = 0.0f;
}

bool FarmerControl::GetTreePos() {
    engine::GameObject* tree = GardenMgr::Instance().GetMoreCocoasTree(bh);
    if (!tree)
        return false;
    // Remembered for FaceTree, which turns the farmer once it has arrived.
    tree_ = tree;
    if (m_Agent)
        m_Agent->SetDestination(tree->transform().position() + kChopOffset);
    return true;
}

bool FarmerControl::GetBoxPos() {
    engine::GameObject* crate = GardenMgr::Instance().GetMoreCocoasBox(bh);
    if (!crate)
        return false;
    if (m_Agent)
        m_Agent->SetDestination(crate->transform().position());
    return true;
}

bool FarmerControl::GetMachinePos() {
    if (!hasBox)
        return false;
    if (m_Agent)
        m_Agent->SetDestination(machine);
    return true;
}

void FarmerControl::FaceTree() {
    // Standing at its chop spot it turns to the trunk, so the swings are seen to hit it.
    if (!tree_ || !m_Agent || !m_Agent->hasArrived())
        return;
    const glm::vec3 to = tree_->transform().position() - transform().position();
    // Directly on the trunk's axis there is no direction to turn to, so the present heading stays.
    if (to.x * to.x + to.z * to.z < 1e-6f)
        return;
    // Yaw is measured from +z towards +x. From the chop spot, 1.5 along x from the tree, the
    // offset is (-1.5, 0, 0) and the yaw is -90 degrees.
    const float yaw = glm::degrees(std::atan2(to.x, to.z));
    transform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
}

// Sets the carrying flag at once, while the crate on the back appears only when the flight ends in
// RecycleBox.
void FarmerControl::AddBox(const glm::vec3& startPos) {
    hasBox = true;
    // Counted on its back from the hand-over on, in the frame the tree's crate is emptied.
    SaveCrate();
    engine::GameObject* crate = ObjectPool::Instance().Get(kGarden, kCrate, gameObject(), false);
    if (!crate || !Box) {
        // Nothing to fly: the crate is on the back at once.
        if (crate)
            ObjectPool::Instance().Recycle(crate, true);
        RecycleBox(nullptr);
        return;
    }
    // The crate flies full, as it left the tree.
    if (auto* wood = crate->GetComponent<WoodBacketControl>())
        wood->OnStart(static_cast<int>(CocoaSum.size()));
    crate->transform().SetPosition(startPos);
    // Read back in local space after the world position is set, so the arc is relative to the
    // farmer and still ends on its back if it moves meanwhile.
    const glm::vec3 start = crate->transform().localPosition();
    const glm::vec3 end = Box->transform().localPosition();
    engine::DOLocalRotate(crate->transform(), Box->transform().localEulerAngles(), 0.4f)
        ->SetLink(crate);
    // The tween is linked to the crate, which ties its life to that object; the landing step runs
    // after the 0.5 s flight, later than the 0.4 s turn.
    engine::Transform* tr = &crate->transform();
    flyBox_ = engine::DOValue(0.0f, 1.0f, 0.5f, [tr, start, end](float t) {
                  tr->SetLocalPosition(EMath::Parabola(start, end, 1.0f, t));
              })->SetLink(crate);
    flyBox_->OnComplete([this, crate] { RecycleBox(crate); });
}

// Ends the hand-over: the flying crate goes back to the pool and the one on the back is shown in
// its place. Null means that nothing flew.
void FarmerControl::RecycleBox(engine::GameObject* ObjectGo) {
    flyBox_.reset();
    if (ObjectGo)
        ObjectPool::Instance().Recycle(ObjectGo, true);
    if (Box)
        Box->SetActive(true);
    CocoaSumActive(true);
    if (animator)
        animator->SetBool(kCarrying, true);
    // Makes BringsCrate true again after an earlier delivery, so the intake may now take this
    // crate.
    IsBoxEmpty = false;
    // Straight on to the intake on the next frame.
    if (farmerCondition == FarmerCondition::GetBox)
        nowTime = ConditionTime[static_cast<size_t>(FarmerCondition::GetBox)];
}

void FarmerControl::UseBox(const glm::vec3& EndPos) {
    // Guards against a second call for the same crate, which would throw its pods twice.
    if (IsBoxEmpty)
        return;
    for (engine::GameObject* source : CocoaSum)
        ThrowCocoaPiece(source, EndPos);
    // Stays true until the next crate lands, so a crate still flying after an earlier delivery is
    // not yet offered to the intake.
    IsBoxEmpty = true;
    hasBox = false;
    SaveCrate(); // the intake counts the crate in this same frame
    ReturnBox();
}

void FarmerControl::ReturnBox() {
    if (Box)
        Box->SetActive(false);
    if (animator)
        animator->SetBool(kCarrying, false);
}

void FarmerControl::CocoaSumActive(bool active) {
    for (engine::GameObject* piece : CocoaSum)
        piece->SetActive(active);
}

// Shows the sleep only; the state itself is set by Update just before this call.
void FarmerControl::AdddizzyFx() {
    if (animator)
        animator->SetBool(kDizzy, true);
    if (fxhit)
        fxhit->Stop();
    // Asleep once: a second call keeps the one effect it holds.
    if (FxDizzy)
        return;
    FxDizzy = TakeSleepFx(gameObject());
}

void FarmerControl::RemovedizzyFx() {
    if (animator)
        animator->SetBool(kDizzy, false);
    if (fxhit)
        fxhit->Play();
    // The effect goes back to the pool once, however often the farmer is woken.
    if (FxDizzy) {
        ObjectPool::Instance().Recycle(FxDizzy, true);
        FxDizzy = nullptr;
    }
    // Runs on every wake, whether the sleep timed out or WakeUp cut it short, and restarts the
    // timer for None.
    SetCondition(FarmerCondition::None);
}

void FarmerControl::AniAttackCocoaTree() {
    if (animator)
        animator->SetTrigger(kGetCocoa);
}

// The swing's animation event leads here, so the blow falls at the moment the animation marks and
// not when the chop tick fired.
void FarmerControl::JudgeAttrackTree() {
    if (attrackControl_Farmer)
        attrackControl_Farmer->AttackCocoaTree();
}

void FarmerControl::AniSetLayerWeight(float num) {
    if (animator)
        animator->SetLayerWeight(kUpper, num);
}

void FarmerControl::OnAnimationEvent(const std::string& name) {
    if (name == "JudgeAttrackTree")
        JudgeAttrackTree();
}

void FarmerControl::SetOnceAttrackTimes(int times) {
    if (attrackControl_Farmer)
        attrackControl_Farmer->OnceAttrackTimes = times;
}

// Delayed through Invoke, so the burst follows the upgrade by waitTime seconds.
void FarmerControl::AddFxLv(float waitTime) {
    Invoke(kAddFxLvTrue, waitTime, [this] { AddFxLvTrue(); });
}

void FarmerControl::AddFxLvTrue() {
    ShowLevelUpFx(gameObject());
}

void FarmerControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["farmerCondition"] = ConditionName(farmerCondition);
    out["hasBox"] = hasBox;
    out["IsBoxEmpty"] = IsBoxEmpty;
    out["nowTime"] = nowTime;
    out["asleep"] = FxDizzy != nullptr;
    out["OnceAttrackTimes"] = attrackControl_Farmer ? attrackControl_Farmer->OnceAttrackTimes : 0;
}

} // namespace game
