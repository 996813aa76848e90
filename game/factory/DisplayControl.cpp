/*
 * Keeps a rack of finished chocolate: pieces leaving the belt fly in, and the player and porters
 * standing at the sign are handed them back out. In a line's rack the shown slots are the first
 * nowNum of productionSum, so it fills from index 0 and empties from the top. An arriving piece is
 * counted when its flight ends, but a handed-out one leaves the count before its flight starts.
 * Flights live in a fixed array, so tween callbacks can hold a pointer to an entry. Start must run
 * first, as it lists the slots and restores the count.
 */
#include "game/factory/DisplayControl.h"

#include "game/core/EMath.h"
#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/core/SoundMgr.h"
#include "game/factory/Bodies.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/ChocolateCourier.h"
#include "game/factory/ChocolateDisplayControl.h"
#include "game/factory/ChocolateEndControl.h"
#include "game/factory/LineNumber.h"
#include "game/harvest/PlayerControl.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/world/CameraMgr.h"

#include "engine/assets/JsonValues.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace game {

namespace {
const std::string kPlayerTick = DisplayControl::PlayerTick;
const std::string kPorterTick = DisplayControl::PorterTick;
} // namespace

void DisplayControl::Start() {
    // pickup -> "productionDisplay" -> "UnlockMachine" -> line
    nowbh = LineNumber::FromAncestor(gameObject(), 3);
    production = gameObject()->Find("production");
    productionSum.clear();
    if (production)
        for (auto& slot : production->children()) {
            productionSum.push_back(slot.get());
            slot->SetActive(false);
        }
    engine::GameObject* sign = gameObject()->Find("sign/num");
    numtext = sign ? sign->GetComponent<engine::Text>() : nullptr;
    // The rack fills again with what it held when the game closed, never past its slots.
    if (nowbh >= 1) {
        countKey_ = LocalSave::NumberedKey(DISPLAYCHOCOLATE, nowbh);
        // The smaller of the limit and the real slot count, so the loop below can't index past
        // productionSum: a maxNum of 20 with 12 slots gives 12.
        const int room = std::max(0, std::min(maxNum, static_cast<int>(productionSum.size())));
        nowNum = LocalSave::GetCount(countKey_, room, std::clamp(nowNum, 0, room));
        for (int i = 0; i < nowNum; ++i)
            productionSum[static_cast<size_t>(i)]->SetActive(true);
    }
    ReSetUI();
}

void DisplayControl::CountChanged() {
    ReSetUI();
    if (!countKey_.empty())
        LocalSave::SetCount(countKey_, nowNum);
}

void DisplayControl::Load(const nlohmann::json& v) {
    // Pieces on show: never fewer than none, and the count never passes the slots.
    maxNum = engine::ReadWhole(v, "maxNum", maxNum, 0, 10000);
    nowNum = engine::ReadWhole(v, "nowNum", nowNum, 0, maxNum);
}

void DisplayControl::OnTriggerEnterProduction(engine::Collider* other) {
    ChocolateControl* piece = Bodies::Piece(other);
    if (!piece)
        return;
    // Position and look are read before RecObj gives the piece up. The piece leaves the belt even
    // when AddChorolate turns it away.
    AddChorolate(piece->transform().position(), piece->nowbh);
    piece->RecObj();
}

// An entry is free while its model is null. With none free, the callers finish the move at once,
// without a flight.
DisplayControl::Flight* DisplayControl::FreeFlight() {
    for (Flight& f : flights_)
        if (!f.model)
            return &f;
    return nullptr;
}

void DisplayControl::AddChorolate(const glm::vec3& start, int code) {
    // Pieces in flight don't count here: with 19 of 20 held and two on the way, both got past this
    // test, and the second to land is turned away in Arrived.
    if (nowNum >= maxNum) {
        ++refusedNum; // the rack is full: the piece is turned away
        return;
    }
    ObjectPool& pool = ObjectPool::Instance();
    engine::GameObject* model = pool.Get("Factory", "ChocolateEnd", false);
    if (!model)
        return;
    if (auto* looks = model->GetComponent<ChocolateEndControl>())
        looks->OnStart(code);
    // Pieces already on their way take the slots before this one.
    const int slot = std::min(nowNum + inFlight, static_cast<int>(productionSum.size()) - 1);
    // With 5 held and 2 in flight the aim is slot 7; a rack without slots is aimed at itself.
    const glm::vec3 end = slot >= 0
                              ? productionSum[static_cast<size_t>(slot)]->transform().position()
                              : transform().position();
    model->transform().SetPosition(start);
    // Counted before a flight is looked for, because Arrived takes one off on both paths.
    ++inFlight;
    Flight* f = FreeFlight();
    if (!f) {
        Arrived(model, nullptr);
        return;
    }
    *f = Flight{model, start, end, nullptr, nullptr, -1, true};
    engine::DOValue(0.0f, 1.0f, FlightSeconds,
                    [f](float t) {
                        f->model->transform().SetPosition(
                            EMath::Parabola(f->start, f->end, 1.0f, t));
                    })
        ->SetLink(model)
        ->OnComplete([this, f] { Arrived(f->model, f); });
}

// Ends a piece's way into the rack; `f` is null when no flight was free. It lights the slot at
// nowNum, not the one aimed at, so the shown slots keep no gaps if chocolate was handed out
// meanwhile: a piece aimed at slot 7 lights slot 4 if only 4 are held by then.
void DisplayControl::Arrived(engine::GameObject* model, Flight* f) {
    if (f)
        f->model = nullptr;
    ObjectPool::Instance().Recycle(model, true);
    --inFlight;
    // Counted on arrival only, and never past the rack's slots.
    if (nowNum >= maxNum || nowNum >= static_cast<int>(productionSum.size())) {
        ++refusedNum;
        return;
    }
    productionSum[static_cast<size_t>(nowNum)]->SetActive(true);
    ++nowNum;
    CountChanged();
}

// Also gives -1 when there is no target or the pool has no model. The model is fetched before
// anything changes, so a failure leaves the rack as it was.
int DisplayControl::DecreaseChorolate(engine::GameObject* target) {
    if (nowNum <= 0 || !target || nowNum > static_cast<int>(productionSum.size()))
        return -1;
    engine::GameObject* top = productionSum[static_cast<size_t>(nowNum - 1)];
    const auto* shown = top->GetComponent<ChocolateDisplayControl>();
    const int code = shown ? shown->nowbh : 2 * nowbh + 1;
    engine::GameObject* model =
        ObjectPool::Instance().Get("Factory", "ChocolateEnd", target->parent(), false);
    if (!model)
        return -1;
    model->transform().SetPosition(top->transform().position());
    model->transform().SetRotation(top->transform().rotation());
    if (auto* looks = model->GetComponent<ChocolateEndControl>())
        looks->OnStart(code);
    top->SetActive(false);
    // The carrier counts the piece in this same frame, so the store never loses nor doubles it.
    --nowNum;
    CountChanged();

    // The flight is in the carrier's own space, so it follows a carrier that walks on.
    const glm::vec3 start = model->transform().localPosition();
    const glm::vec3 end = target->transform().localPosition();
    engine::DOLocalRotate(model->transform(), target->transform().localEulerAngles(), 0.4f);
    Flight* f = FreeFlight();
    // With no flight free the carrier's slot is shown straight away. The code is still returned,
    // because the piece has already left the rack's count and the carrier must take it.
    if (!f) {
        ObjectPool::Instance().Recycle(model, true);
        target->SetActive(true);
        return code;
    }
    *f = Flight{model, start, end, target, nullptr, -1, false};
    if (playerControl && target->parent() == playerControl->ChocolateSum) {
        f->player = playerControl;
        // Read before MoveChocolate2Player passes the piece on, so this is the index the piece
        // will take: 3 for a player who holds three. Landed then shows it only if the player's
        // count is above 3.
        f->playerSlot = playerControl->nowChocolateNum();
    }
    engine::DOValue(0.0f, 1.0f, FlightSeconds,
                    [f](float t) {
                        f->model->transform().SetLocalPosition(
                            EMath::Parabola(f->start, f->end, 1.0f, t));
                    })
        ->SetLink(model)
        ->OnComplete([f] { Landed(f); });
    return code;
}

void DisplayControl::Landed(Flight* f) {
    engine::GameObject* model = f->model;
    // Clearing the model frees the entry, but its other fields stay readable below until a new
    // flight overwrites them.
    f->model = nullptr;
    ObjectPool::Instance().Recycle(model, true);
    // A player who put the chocolate down meanwhile no longer shows it.
    if (f->player && f->playerSlot >= f->player->nowChocolateNum())
        return;
    f->target->SetActive(true);
}

void DisplayControl::OnTriggerEnterSign(engine::Collider* other) {
    if (Bodies::IsPlayer(other)) {
        tipOnce = true;
        playerControl = other->gameObject()->GetComponent<PlayerControl>();
        // Cancelled first so that entering twice can't leave two ticks running.
        CancelInvoke(kPlayerTick);
        InvokeRepeating(kPlayerTick, HandOverTick, HandOverTick,
                        [this] { MoveChocolate2Player(); });
        return;
    }
    if (!Bodies::IsPorter(other))
        return;
    auto* porter = other->gameObject()->GetComponent<ChocolateCourier>();
    // Porters of other lines get nothing here.
    if (!porter || porter->CourierLine() != nowbh ||
        std::find(porterControls.begin(), porterControls.end(), porter) != porterControls.end())
        return;
    porterControls.push_back(porter);
    // One timer serves all the porters: the first to arrive starts it and the last to leave stops
    // it.
    if (porterControls.size() == 1)
        InvokeRepeating(kPorterTick, HandOverTick, HandOverTick,
                        [this] { MoveChocolate2Porter(); });
}

void DisplayControl::OnTriggerExitSign(engine::Collider* other) {
    if (Bodies::IsPlayer(other)) {
        tipOnce = false;
        CancelInvoke(kPlayerTick);
        return;
    }
    if (!Bodies::IsPorter(other))
        return;
    auto* porter = other->gameObject()->GetComponent<ChocolateCourier>();
    auto it = std::find(porterControls.begin(), porterControls.end(), porter);
    if (it == porterControls.end())
        return;
    porterControls.erase(it);
    if (porterControls.empty())
        CancelInvoke(kPorterTick);
}

void DisplayControl::MoveChocolate2Player() {
    PlayerControl* pc = playerControl;
    // Hands holding a crate, or one still flying onto the back, take no chocolate.
    if (!pc || pc->playerCondition == PlayerCondition::CarryCocoa || pc->IsCrateFlying() ||
        pc->SearchChocolateMax())
        return;
    if (nowbh >= 2) {
        MarketMgr& market = MarketMgr::Instance();
        if (market.chocolateNum()[static_cast<size_t>(nowbh - 1)] <= 0) {
            // The market has no shelf for this kind yet: show the player where to buy one,
            // once a visit.
            if (tipOnce) {
                if (engine::GameObject* shelf = market.GetDisplayZero(nowbh))
                    CameraMgr::Instance().MoveToOther(shelf, 1.0f);
                if (BattleWindow* hud = BattleWindow::Instance())
                    hud->TipAc(1);
                tipOnce = false;
            }
            return;
        }
    }
    const int next = pc->nowChocolateNum();
    if (next < 0 || next >= static_cast<int>(pc->ChocolateEnds.size()))
        return;
    const int code = DecreaseChorolate(pc->ChocolateEnds[static_cast<size_t>(next)]);
    if (code < 0)
        return;
    pc->IsCarryChocolate(code);
    SoundMgr::PlayAt(Sfx::ChocolatePickup, transform().position());
}

// Gives each porter that isn't full one piece a tick, in order of arrival. With two pieces left
// and three such porters, the first two are served and the -1 for the third ends the tick.
void DisplayControl::MoveChocolate2Porter() {
    for (ChocolateCourier* porter : porterControls) {
        if (porter->CourierFull())
            continue;
        const int code = DecreaseChorolate(porter->NextFreeSlot());
        if (code < 0)
            return;
        porter->IsCarryChocolate(code);
    }
}

void DisplayControl::ReSetUI() {
    if (numtext)
        numtext->text = std::to_string(nowNum);
}

void DisplayControl::Dump(nlohmann::json& out) const {
    out["nowbh"] = nowbh;
    out["nowNum"] = nowNum;
    out["maxNum"] = maxNum;
    out["inFlight"] = inFlight;
    out["refusedNum"] = refusedNum;
    out["tipOnce"] = tipOnce;
    out["porters"] = porterControls.size();
}

} // namespace game
