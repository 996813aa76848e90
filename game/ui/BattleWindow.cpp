/*
 * The main play screen: it turns pointer events into control messages, shows gold and carried
 * goods as a stack of counters, and displays tips and save notices. InitCtrl fills four parallel
 * lists, one entry per child of SourceRoot, and the Change handlers write the numbers that ResetUI
 * then draws. Entry 0 is gold, 1 follows ChocoaCarryChange, and 2 to 6 are chocolate kinds 1 to 5.
 * InitMsg and ClearMsg must stay matched, since they run at each opening and closing.
 */
#include "game/ui/BattleWindow.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/Send.h"
#include "game/core/Util.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/AutoRecycleObj.h"
#include "game/services/AdsManager.h"
#include "game/services/SDKBundle.h"
#include "game/ui/PauseWindow.h"
#include "game/ui/SettingsWindow.h"
#include "game/world/PlayerMgr.h"

#include "engine/log/Log.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

namespace game {

using engine::EventTrigger;

void BattleWindow::InitCtrl() {
    engine::GameObject* go = gameObject();
    imgCtrl = Util::GetChildControl<EventTrigger>(go, "imgCtrl");
    MouseControl = go->Find("MouseControl");
    if (MouseControl)
        MouseControl->SetActive(false);
    // The controls are found by position, not by name: In is the first child of MouseControl and
    // Out the first child of In, so reordering them in the template breaks this.
    In = MouseControl ? MouseControl->GetChild(0) : nullptr;
    Out = In ? In->GetChild(0) : nullptr;
    PlayerMgr& player = PlayerMgr::Instance();
    player.MouseControl = MouseControl;
    player.In = In;
    player.Out = Out;

    SourceRoot = go->Find("SourceRoot");
    // The lists are emptied together, because ResetUI uses one index for all of them.
    SourceObj.clear();
    SourceTxt.clear();
    SourceNum.clear();
    sourceSlots.clear();
    if (SourceRoot) {
        for (auto& counter : SourceRoot->children()) {
            SourceObj.push_back(counter.get());
            SourceTxt.push_back(Util::GetChildControl<engine::Text>(counter.get(), "num"));
            SourceNum.push_back(0);
            // The places laid out in the template are kept, because ResetUI later moves counters
            // between them.
            sourceSlots.push_back(counter->transform().localPosition());
        }
    }
    if (!SourceNum.empty())
        SourceNum[0] = CurrencyMgr::Instance().Gold();
    PauseBtn = Util::GetChildControl<engine::Button>(go, "PauseBtn");
    SettingsBtn = Util::GetChildControl<engine::Button>(go, "SettingsBtn");
    InitEmployUI();
}

void BattleWindow::OnPreOpen() {
    // Asked for ahead of the ShowInterstitial below, which shows nothing unless an advert has
    // finished loading.
    if (AdsManager* ads = AdsManager::Instance())
        ads->RequestInterstitial();
    SDKBundle::OnGameStarted();
    SDKBundle::LevelStart(1, 1);
    PlayerMgr& player = PlayerMgr::Instance();
    engine::GameObject* canvas = gameObject()->parent();
    // The player manager needs the canvas size. Without a parent RectTransform the screen's canvas
    // size stands in.
    if (auto* rt = canvas ? canvas->GetComponent<engine::RectTransform>() : nullptr) {
        player.initwidth = rt->rectSize().x;
        player.initheight = rt->rectSize().y;
    } else {
        const glm::vec2 size = engine::UIScreen::CanvasSize(); // a canvas spans the whole screen
        player.initwidth = size.x;
        player.initheight = size.y;
    }
    ResetUI();
    ReSetEmployAffordable(); // the wallet holds its stored balance only now
    engine::Log::Info("inter");
    if (AdsManager* ads = AdsManager::Instance())
        ads->ShowInterstitial();
    // A store repaired at start-up is told once, where the player is looking.
    if (const std::string notice = LocalSave::TakeRestoreNotice(); !notice.empty())
        ShowSaveNotice(notice);
}

void BattleWindow::InitMsg() {
    // A listener is removed by its event kind, owner and name, so these strings must match the
    // ones in ClearMsg.
    Util::AddListener(imgCtrl, EventTrigger::Kind::Drag, this, "OnDrag",
                      [this](auto& e) { OnDrag(e); });
    Util::AddListener(imgCtrl, EventTrigger::Kind::PointerUp, this, "OnPointUp",
                      [this](auto& e) { OnPointUp(e); });
    Util::AddListener(imgCtrl, EventTrigger::Kind::PointerDown, this, "OnPointDown",
                      [this](auto& e) { OnPointDown(e); });
    Send::RegisterMsg(SendType::GoldChange, BroadcastCallBack::Of(this, &BattleWindow::ChangeGold));
    Send::RegisterMsg(SendType::ChocoaCarryChange,
                      BroadcastCallBack::Of(this, &BattleWindow::ChangeChocoaCarry));
    Send::RegisterMsg(SendType::ChocolateNumChange,
                      BroadcastCallBack::Of(this, &BattleWindow::ChangeChocolateNum));
    Util::OnClick(PauseBtn, [] { PauseWindow::Show(); });
    Util::OnClick(SettingsBtn, [] { WindowMgr::Instance().OpenWindow<SettingsWindow>(); });
    InitEmployMsg();
}

// Undoes each registration made in InitMsg. One added there needs its counterpart here, or a
// closed window would go on receiving it and a reopened one would register again.
void BattleWindow::ClearMsg() {
    Util::RemoveListener(imgCtrl, EventTrigger::Kind::Drag, this, "OnDrag");
    Util::RemoveListener(imgCtrl, EventTrigger::Kind::PointerUp, this, "OnPointUp");
    Util::RemoveListener(imgCtrl, EventTrigger::Kind::PointerDown, this, "OnPointDown");
    Send::UnregisterMsg(SendType::GoldChange,
                        BroadcastCallBack::Of(this, &BattleWindow::ChangeGold));
    Send::UnregisterMsg(SendType::ChocoaCarryChange,
                        BroadcastCallBack::Of(this, &BattleWindow::ChangeChocoaCarry));
    Send::UnregisterMsg(SendType::ChocolateNumChange,
                        BroadcastCallBack::Of(this, &BattleWindow::ChangeChocolateNum));
    Util::ClearClicks(PauseBtn);
    Util::ClearClicks(SettingsBtn);
    ClearEmployMsg();
}

// The message carries the address of the caller's event, not a copy made here; the drag and
// release handlers do the same.
void BattleWindow::OnPointDown(engine::PointerEventData& e) {
    Send::SendMsg(SendType::CtrlDown, &e);
}
void BattleWindow::OnDrag(engine::PointerEventData& e) {
    Send::SendMsg(SendType::CtrlDrag, &e);
}
void BattleWindow::OnPointUp(engine::PointerEventData& e) {
    Send::SendMsg(SendType::CtrlUp, &e);
}

void BattleWindow::ChangeGold(MsgPayload payload) {
    // The balance is entry 1 of this message. The stored number goes to Dump, while ResetUI prints
    // the wallet's own balance.
    if (!SourceNum.empty())
        SourceNum[0] = payload.GetInt(1);
    ResetUI();
    ReSetEmployAffordable();
}

void BattleWindow::ChangeChocoaCarry(MsgPayload payload) {
    if (SourceNum.size() > 1)
        SourceNum[1] = payload.GetInt(0);
    ResetUI();
}

// Recounts from nothing: the payload lists the kind in each of up to five slots. Slots 1, 3, 3, 0,
// 0 leave entry 2 at 1, entry 4 at 2 and the other kinds at 0.
void BattleWindow::ChangeChocolateNum(MsgPayload payload) {
    for (size_t n = 2; n < 7 && n < SourceNum.size(); ++n)
        SourceNum[n] = 0;
    for (size_t k = 0; k < 5 && k < payload.size(); ++k) {
        const int kind = payload.GetInt(k);
        // Kinds are 1 to 5 (0 is an empty slot); anything else has no counter.
        const size_t counter = static_cast<size_t>(kind) + 1;
        // The kind is tested as well as the index: kind 0 would land on entry 1, and -1 would wrap
        // round to entry 0, the gold.
        if (kind >= 1 && kind <= 5 && counter < SourceNum.size())
            ++SourceNum[counter];
    }
    ResetUI();
}

void BattleWindow::ResetUI() {
    engine::Log::Info("2");
    if (!SourceObj.empty()) {
        // Gold still in flight is held back from the label: a balance of 120 with 20 in flight
        // reads 100. This counter stays visible even at zero, unlike the others.
        if (SourceTxt[0])
            SourceTxt[0]->text = std::to_string(CurrencyMgr::Instance().Gold() - goldInFlight);
        SourceObj[0]->SetActive(true);
    }
    for (size_t n = 1; n < SourceObj.size(); ++n) {
        if (SourceNum[n] > 0) {
            if (SourceTxt[n])
                SourceTxt[n]->text = std::to_string(SourceNum[n]);
            SourceObj[n]->SetActive(true);
        } else {
            SourceObj[n]->SetActive(false);
        }
    }
    // The counters shown stand one under another from the top, in their order.
    size_t place = 0;
    // place moves on only for a visible counter, so no gaps remain: if 0, 2 and 5 are shown, they
    // take slots 0, 1 and 2. It never passes n, so it stays inside sourceSlots.
    for (size_t n = 0; n < SourceObj.size(); ++n)
        if (SourceObj[n]->activeSelf())
            SourceObj[n]->transform().SetLocalPosition(sourceSlots[place++]);
    // Each refresh whose count divides by 11, such as 11 or 22, tries to show an interstitial.
    // Extra calls to ResetUI therefore bring adverts sooner.
    if (i % 11 == 0) {
        engine::Log::Info("inter");
        if (AdsManager* ads = AdsManager::Instance())
            ads->ShowInterstitial();
    }
    ++i;
}

// Rewrites just the gold label instead of calling ResetUI, so it does not add to the refresh count
// that paces the adverts.
void BattleWindow::SetGoldInFlight(int gold) {
    goldInFlight = gold;
    if (!SourceTxt.empty() && SourceTxt[0])
        SourceTxt[0]->text = std::to_string(CurrencyMgr::Instance().Gold() - goldInFlight);
}

void BattleWindow::TipAc(int bh) {
    if (bh < 0 || bh >= static_cast<int>(tip.size())) {
        engine::Log::Error("no tip of kind " + std::to_string(bh));
        return;
    }
    const auto kind = static_cast<size_t>(bh);
    // One tip of each kind at a time: while its slot is filled, further requests are dropped.
    if (tip[kind])
        return;
    engine::GameObject* shown =
        ObjectPool::Instance().Get("Fx", objName[kind], gameObject(), false);
    if (!shown)
        return;
    auto* self = shown->GetComponent<AutoRecycleObj>();
    if (!self) {
        // A tip that cannot remove itself would hold its slot for the rest of the run.
        engine::Log::Error("tip \"" + objName[kind] + "\" lacks AutoRecycleObj");
        ObjectPool::Instance().Recycle(shown, false);
        return;
    }
    // The slot is taken before the tip starts, so a request for the same kind made during OnStart
    // is dropped too.
    tip[kind] = shown;
    self->OnStart();
}

void BattleWindow::Update() {
    // Play goes on while the disk refuses the store's writes (a full disk, a store another
    // program holds), and what is played meanwhile is lost if the game closes before a commit
    // works again: the player is told while it lasts, and once when it is over.
    const bool fails = !LocalSave::Store().commitError().empty();
    // Acts on a change of state only. A failure lasting 300 frames gives one notice when it begins
    // and one when it ends.
    if (fails == savingFails)
        return;
    savingFails = fails;
    if (fails)
        ShowSaveNotice("Progress can't be saved!\nIs the disk full?\nThe game keeps trying.",
                       /*stays=*/true);
    else
        ShowSaveNotice("Saving works again:\nyour progress is safe.");
}

void BattleWindow::ShowSaveNotice(const std::string& text, bool stays) {
    // A notice already on screen is reused, so a newer text replaces the older one instead of
    // covering it.
    if (!saveNotice)
        saveNotice = ObjectPool::Instance().Get("Fx", "TipBG_Save", gameObject(), false);
    if (!saveNotice)
        return;
    if (auto* txt = Util::GetChildControl<engine::Text>(saveNotice, "txt"))
        txt->text = text;
    // Long enough to read two lines; the tips' own timer is for a few words.
    constexpr float kSaveNoticeTime = 8.0f;
    // The old timer is cancelled even for a notice that stays. Otherwise one shown at second 0
    // would, at second 8, take down a failure notice that replaced it at second 5.
    CancelInvoke("HideSaveNotice");
    if (stays)
        return;
    Invoke("HideSaveNotice", kSaveNoticeTime, [this] {
        if (saveNotice)
            ObjectPool::Instance().Recycle(saveNotice, false);
        // Forgotten once it is back in the pool, so the next notice fetches an object again and
        // does not write into a recycled one.
        saveNotice = nullptr;
    });
}

void BattleWindow::Dump(nlohmann::json& out) const {
    BaseWindow::Dump(out);
    out["SourceNum"] = SourceNum;
    nlohmann::json counters = nlohmann::json::array();
    // Reports what is on screen, label text and visibility, next to the raw numbers above; a
    // counter without a label gives an empty text.
    for (size_t n = 0; n < SourceObj.size(); ++n)
        counters.push_back({{"text", SourceTxt[n] ? SourceTxt[n]->text : ""},
                            {"shown", SourceObj[n]->activeSelf()}});
    out["counters"] = counters;
    out["refreshes"] = i;
    DumpEmploy(out);
}

} // namespace game
