#include "game/harvest/CocoaControl.h"

#include "game/core/EMath.h"
#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundMgr.h"
#include "game/harvest/AttrackControl.h"
#include "game/harvest/BoxControl.h"
#include "game/harvest/CrateFetcher.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PlayerControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>

namespace game {

namespace {

constexpr int PlayerLayer = 3;
// The same layer BoxControl tests for when it looks for farmers.
constexpr int WorkerLayer = 7;

// Erases the first match only, so an object pushed twice stays listed until it is removed twice;
// an absent one is ignored.
void Remove(std::vector<engine::GameObject*>& list, engine::GameObject* go) {
    if (auto it = std::find(list.begin(), list.end(), go); it != list.end())
        list.erase(it);
}

// Null when either the node or its Text component is missing.
engine::Text* TextAt(engine::GameObject* root, std::string_view path) {
    engine::GameObject* go = root->Find(path);
    return go ? go->GetComponent<engine::Text>() : nullptr;
}

} // namespace

cocoaControl::cocoaControl() {
    cocoaSum.reserve(static_cast<size_t>(CocoaNumMax));
    BoxCocoaSum.reserve(static_cast<size_t>(BoxNumMax));
    flycocoa.reserve(static_cast<size_t>(BoxNumMax));
    flyTween.reserve(static_cast<size_t>(BoxNumMax));
    completing_.reserve(static_cast<size_t>(BoxNumMax));
}

void cocoaControl::FindParts() {
    text = TextAt(gameObject(), "Unlock/num");
    Box = gameObject()->Find("woodBacket/cocoa");
    BoxCocoaSum.clear();
    if (Box)
        for (auto& slot : Box->children())
            BoxCocoaSum.push_back(slot.get());
    cocoaTree = gameObject()->childCount() > 0 ? gameObject()->GetChild(0) : nullptr;
    Unlock = gameObject()->childCount() > 1 ? gameObject()->GetChild(1) : nullptr;
    animator = cocoaTree ? cocoaTree->GetComponent<engine::Animator>() : nullptr;
    cocoatxt = TextAt(gameObject(), "woodBacket/sign/num");
    engine::GameObject* crate = gameObject()->Find("woodBacket");
    boxControl = crate ? crate->GetComponent<BoxControl>() : nullptr;
    cocoaSum.clear();
    if (cocoaTree)
        for (auto& pod : cocoaTree->children())
            cocoaSum.push_back(pod.get());
    trunk_ = nullptr;
    for (auto& child : gameObject()->children())
        if (auto* capsule = child->GetComponent<engine::CapsuleCollider>();
            capsule && capsule->CompareTag("cocoaTree"))
            trunk_ = capsule;
}

void cocoaControl::OnStart(bool active, int _money, int _bh) {
    money = _money;
    bh = _bh;
    FindParts();
    crateKey_ = LocalSave::NumberedKey(CRATECOCOA, bh);
    // Only a tree that grows has cocoa in its crate.
    if (active)
        RestoreCrate();
    ResetCocoaUI();
    isUnlock = active;
    if (!active) {
        // The garden keeps what is still owed on the tree for sale; the pad reports every
        // payment so a restart asks only for the rest.
        UnlockPad::Settings s;
        s.kind = PadKind::WholeBalance;
        s.price = money;
        // What the whole tree costs, so the tile's fill shows what is already paid.
        s.fullPrice =
            GardenMgr::Instance().GardenLv() == 0 ? 5 : GardenMgr::Instance().CulCocoaUnlockMoney();
        s.label = text;
        s.coinTarget = UnlockPad::CoinsTo(gameObject(), nullptr); // to the foot of the trunk
        s.onOwedChanged = [this](int owed) {
            money = owed;
            GardenMgr::Instance().SetLockMoney(owed);
        };
        s.onComplete = [this] { Unlocked(); };
        pad.Init(this, std::move(s));
        SetUnlockUI();
    }
    Init(active);
}

void cocoaControl::Init(bool active) {
    if (cocoaTree)
        cocoaTree->SetActive(active);
    if (Box)
        Box->SetActive(active);
    if (Unlock)
        Unlock->SetActive(!active);
}

// The timer gains 1.5 per second up to 2.0, so a pod appears about every 1.33 s and a bare tree
// needs some 13 s for ten. Growth stops at CocoaNumMax with the timer at zero, so the first pod
// after a full tree takes the whole wait again.
void cocoaControl::Update() {
    if (!isUnlock || isCocoaMax)
        return;
    if (CreateCocoaStart < CreateCocoaEnd) {
        CreateCocoaStart += CreateCocoaOnce * engine::Time::deltaTime();
        return;
    }
    // The model may have fewer pods than CocoaNumMax; the count still rises, only without a pod to
    // show.
    if (nowCocoaNum < static_cast<int>(cocoaSum.size()))
        cocoaSum[static_cast<size_t>(nowCocoaNum)]->SetActive(true);
    ++nowCocoaNum;
    isCocoaMax = nowCocoaNum >= CocoaNumMax;
    CreateCocoaStart = 0.0f;
}

void cocoaControl::OnDestroy() {
    // Flights call back into this tree when they land; none may outlive it.
    for (auto& t : flyTween)
        if (t)
            t->Kill();
    flyTween.clear();
}

// The number shows landed pods, but "Max" appears as soon as the last slot is reserved: with 8
// landed and 2 in the air the sign already reads "Max".
void cocoaControl::ResetCocoaUI() {
    if (cocoatxt)
        cocoatxt->text = nowBoxNumTrue < BoxNumMax ? std::to_string(nowBoxNum) : "Max";
}

void cocoaControl::SetUnlockUI() {
    UnlockPad::CountLabel(text, money);
}

void cocoaControl::SetUnlockUI0() {
    UnlockPad::CountLabel(text, 0);
}

void cocoaControl::DecreaseGold() {
    if (!isUnlock)
        pad.Tick();
}

void cocoaControl::Unlocked() {
    money = 0;
    SetUnlockUI0();
    GardenMgr::Instance().SetLockMoney(0);
    isUnlock = true;
    if (cocoaTree)
        cocoaTree->transform().SetLocalScale(glm::vec3(0.1f));
    Init(true);
    if (animator)
        animator->SetBool("IsCreate", true);
    GardenMgr::Instance().AddCocoa();
    // A player already at the trunk made no new contact, so the tree starts the chopping.
    const std::vector<engine::GameObject*> attracks = nowInTreeAttrack;
    for (engine::GameObject* go : attracks)
        if (auto* attrack = go->GetComponent<AttrackControl>())
            attrack->OnTriggerEnterDemo(this);
}

void cocoaControl::Strike(const glm::vec3& hitter, int pods) {
    SoundMgr::PlayAt(Sfx::ChopHit, gameObject()->transform().position());
    for (int i = 0; i < pods; ++i)
        DecreaseCocoa(hitter);
}

void cocoaControl::DecreaseCocoa(const glm::vec3& AttrackPos) {
    if (nowCocoaNum < 1)
        return;
    if (cocoaTree) {
        const glm::vec3 toHitter = AttrackPos - gameObject()->transform().position();
        const float len = glm::length(toHitter);
        const glm::vec3 d = len < 0.00001f ? glm::vec3(0.0f) : toHitter / len;
        engine::Transform* tr = &cocoaTree->transform();
        engine::GameObject* model = cocoaTree;
        // A new hit takes over from a shake still running; it ends upright all the same.
        engine::KillTweensOf(tr);
        engine::DORotate(*tr, -15.0f * d, 0.15f)
            ->SetTarget(tr)
            ->SetLink(model)
            ->OnComplete([tr, model] {
                engine::DORotate(*tr, glm::vec3(0.0f), 0.2f)->SetTarget(tr)->SetLink(model);
            });
    }
    if (isFull)
        return;
    const int index = nowCocoaNum - 1;
    glm::vec3 podPos = gameObject()->transform().position();
    if (index < static_cast<int>(cocoaSum.size())) {
        engine::GameObject* pod = cocoaSum[static_cast<size_t>(index)];
        podPos = pod->transform().position();
        pod->SetActive(false);
    }
    isCocoaMax = false;
    --nowCocoaNum;
    engine::GameObject* fly = ObjectPool::Instance().Get("garden", "cocoa", false);
    if (!fly)
        return;
    fly->transform().SetPosition(podPos);
    SoundMgr::PlayAt(Sfx::PodPop, podPos);
    flycocoa.push_back(fly);
    MoveToBox(fly);
}

void cocoaControl::MoveToBox(engine::GameObject* ObjectGo) {
    if (isFull || nowBoxNumTrue < 0 || nowBoxNumTrue > 9 ||
        nowBoxNumTrue >= static_cast<int>(BoxCocoaSum.size())) {
        // A pod with no slot to go to is put away rather than left hanging by the tree.
        Remove(flycocoa, ObjectGo);
        ObjectPool::Instance().Recycle(ObjectGo, true);
        return;
    }
    engine::GameObject* slot = BoxCocoaSum[static_cast<size_t>(nowBoxNumTrue)];
    const glm::vec3 start = ObjectGo->transform().position();
    const glm::vec3 end = slot->transform().position();
    engine::Transform* tr = &ObjectGo->transform();
    engine::TweenPtr flight = engine::DOValue(0.0f, 1.0f, 0.5f, [tr, start, end](float t) {
                                  tr->SetPosition(EMath::Parabola(start, end, 1.0f, t));
                              })->SetLink(ObjectGo);
    flyTween.push_back(flight);
    engine::DOScale(*tr, 0.65f, 0.4f)->SetLink(ObjectGo);
    engine::DOLocalRotate(*tr, slot->transform().localEulerAngles(), 0.4f)->SetLink(ObjectGo);
    isMoveCocoa = true;
    // Counted in the crate from the throw on: the pods on the tree are not kept.
    ++nowBoxNumTrue;
    SaveCrate();
    if (nowBoxNumTrue >= BoxNumMax)
        isFull = true;
    const engine::Tween* key = flight.get();
    flight->OnComplete([this, ObjectGo, key] { MoveBoxEnd(ObjectGo, key); });
}

void cocoaControl::MoveBoxEnd(engine::GameObject* ObjectGo, const engine::Tween* tween) {
    engine::KillTweensOf(&ObjectGo->transform());
    ObjectGo->transform().SetLocalEulerAngles({0, 0, 0});
    ObjectGo->transform().SetLocalScale({1, 1, 1});
    ObjectPool::Instance().Recycle(ObjectGo, true);
    Remove(flycocoa, ObjectGo);
    flyTween.erase(std::remove_if(flyTween.begin(), flyTween.end(),
                                  [tween](const engine::TweenPtr& t) { return t.get() == tween; }),
                   flyTween.end());
    LandInCrate();
    // The last pod lands in a full crate; pods hurried in while the crate is taken away
    // (BoxClear) fill nothing anyone sees.
    if (nowBoxNum == BoxNumMax && completing_.empty())
        SoundMgr::PlayAt(Sfx::CrateFull, gameObject()->transform().position());
}

void cocoaControl::LandInCrate() {
    if (nowBoxNum < static_cast<int>(BoxCocoaSum.size()))
        BoxCocoaSum[static_cast<size_t>(nowBoxNum)]->SetActive(true);
    // The crate counts as settled only once every pod of this tree has landed; a farmer must
    // not take it away while a later pod is still in the air.
    isMoveCocoa = !flyTween.empty();
    if (boxControl) {
        boxControl->isEmpty = false;
        boxControl->BoxMoveOnce = true;
        boxControl->nowNum = nowBoxNum + 1;
        if (nowBoxNum >= BoxNumMax - 1)
            boxControl->isFull = true;
    }
    ++nowBoxNum;
    ResetCocoaUI();
}

// Lands everything in the air before resetting, so that no pod drops into the crate after it has
// been emptied. With 10 reserved and 7 landed, three completions bring nowBoxNum to 10, then both
// counters go to 0.
void cocoaControl::BoxClear(int /*nowNum*/) {
    // Each completion lands its pod and takes its flight off the list, hence the copy; one made
    // while an emptying is already under way (from a completion) gets a list of its own.
    std::vector<engine::TweenPtr> nested;
    std::vector<engine::TweenPtr>& flights = completing_.empty() ? completing_ : nested;
    flights.assign(flyTween.begin(), flyTween.end());
    for (const auto& t : flights)
        if (t && t->IsActive())
            t->Complete();
    flights.clear();
    BoxClearTo0();
}

void cocoaControl::BoxClearTo0() {
    for (engine::GameObject* slot : BoxCocoaSum)
        slot->SetActive(false);
    nowBoxNumTrue = 0;
    nowBoxNum = 0;
    // Whoever took the crate counts its cocoa in this same frame.
    SaveCrate();
    isFull = false;
    if (boxControl) {
        boxControl->BoxMoveOnce = false;
        boxControl->isFull = false;
        boxControl->isEmpty = true;
        boxControl->nowNum = 0;
    }
    ResetCocoaUI();
}

void cocoaControl::SaveCrate() const {
    if (!crateKey_.empty())
        LocalSave::SetCount(crateKey_, nowBoxNumTrue);
}

void cocoaControl::RestoreCrate() {
    const int room = std::min(BoxNumMax, static_cast<int>(BoxCocoaSum.size()));
    const int stored = LocalSave::GetCount(crateKey_, std::max(room, 0), 0);
    // Each piece settles as a landing would, so the crate is offered to a farmer once full.
    for (int i = 0; i < stored; ++i) {
        ++nowBoxNumTrue;
        LandInCrate();
    }
    isFull = nowBoxNumTrue >= BoxNumMax;
}

// Returning true tells BoxControl to forget the waiting farmers and stop offering; a refusal
// changes nothing, and the next farmer is asked.
bool cocoaControl::BoxToPlayer(engine::GameObject* Person, int /*nowNum*/) {
    // Only a farmer walking to this crate takes it; one passing by or chopping declines.
    auto* farmer = Person ? Person->GetComponent<CrateFetcher>() : nullptr;
    if (!farmer || !farmer->FetchesCrate())
        return false;
    farmer->AddBox(Box ? Box->transform().position() : gameObject()->transform().position());
    BoxClearTo0();
    isFull = false;
    return true;
}

void cocoaControl::BoxFull() {
    if (boxControl)
        boxControl->isFull = true;
}

// Touches only BoxControl's flags, as BoxFull and BoxDisEmpty do; the tree's own counters stay as
// they are.
void cocoaControl::BoxEmpty() {
    if (!boxControl)
        return;
    boxControl->isEmpty = true;
    boxControl->nowNum = 0;
}

void cocoaControl::BoxDisEmpty(int nownum) {
    if (!boxControl)
        return;
    boxControl->isEmpty = false;
    boxControl->nowNum = nownum;
}

// Entry counts for PlayerLayer only. Bodies tagged "Attrack" are remembered so that Unlocked can
// start them chopping, and the "Player" body also starts the pad while the tree is locked.
void cocoaControl::OnTriggerEnterDemo(engine::Collider* other) {
    if (!other || other->layer() != PlayerLayer)
        return;
    engine::GameObject* go = other->gameObject();
    if (other->CompareTag("Attrack")) {
        nowInTreeAttrack.push_back(go);
    } else if (other->CompareTag("Player")) {
        nowInTreePlayer.push_back(go);
        if (!isUnlock)
            pad.OnPlayerEnter();
    }
}

void cocoaControl::OnTriggerExitDemo(engine::Collider* other) {
    if (!other)
        return;
    engine::GameObject* go = other->gameObject();
    if (other->layer() == WorkerLayer) {
        Remove(nowInTreePlayer, go);
        return;
    }
    if (other->layer() != PlayerLayer)
        return;
    if (other->CompareTag("Attrack")) {
        Remove(nowInTreeAttrack, go);
    } else if (other->CompareTag("Player")) {
        Remove(nowInTreePlayer, go);
        if (!isUnlock)
            pad.OnPlayerExit();
        // The crate is handed over as the player leaves, and only if at least one pod has landed.
        if (nowBoxNum > 0)
            HandCrateToPlayer();
    }
}

void cocoaControl::HandCrateToPlayer() {
    engine::GameObject* player = PlayerMgr::Instance().Player;
    PlayerControl* pc = player ? player->GetComponent<PlayerControl>() : nullptr;
    if (!pc)
        return;
    // Full hands, or a crate still on its way onto the back, leave this crate where it is.
    if (pc->JudgeCarry() || pc->IsCrateFlying())
        return;
    pc->StopAttrack();
    // The count passed includes pods still in the air, and has to be read before BoxClear sets it
    // to 0.
    pc->AddBox(gameObject()->transform().position(), nowBoxNumTrue);
    pc->AxeActive(false);
    BoxClear(nowBoxNumTrue);
}

// As launches and landings keep them, nowBoxNumTrue minus nowBoxNum equals "flying", which helps
// when checking a stuck crate.
void cocoaControl::Dump(nlohmann::json& out) const {
    out["bh"] = bh;
    out["isUnlock"] = isUnlock;
    out["money"] = money;
    out["nowCocoaNum"] = nowCocoaNum;
    out["nowBoxNumTrue"] = nowBoxNumTrue;
    out["nowBoxNum"] = nowBoxNum;
    out["isFull"] = isFull;
    out["isMoveCocoa"] = isMoveCocoa;
    out["flying"] = flyTween.size();
}

void CocoaBaseTrigger::Start() {
    if (gameObject()->parent())
        _cocoaControl = gameObject()->parent()->GetComponent<cocoaControl>();
}

// Without a cocoaControl on the parent, contacts are dropped.
void CocoaBaseTrigger::OnTriggerEnter(engine::Collider* other) {
    if (_cocoaControl)
        _cocoaControl->OnTriggerEnterDemo(other);
}

void CocoaBaseTrigger::OnTriggerExit(engine::Collider* other) {
    if (_cocoaControl)
        _cocoaControl->OnTriggerExitDemo(other);
}

} // namespace game
