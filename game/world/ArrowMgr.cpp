/*
 * Guides the player with objects placed in the world: first a marker for the current step of a
 * fixed sequence, later a hint beside a pad the wallet covers. Init builds both from pool
 * templates, remembers where the markers stood and collects the pads as PadSpot records. ArrowBh
 * advances num past steps whose goals hold and has PlaceMarker set the marker at its home or at
 * the pad blocking that goal. HintStep chooses the hint's pad and animates it. FramedGoal reports
 * what those two left in shownPad_ and hint_, so it reflects their latest calls.
 */
#include "game/world/ArrowMgr.h"

#include "game/core/LocalSave.h"
#include "game/core/ObjectPool.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryLockTrigger.h"
#include "game/factory/FactoryLockTriggerNormal.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/UpgradeStation.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PadLook.h"
#include "game/harvest/PlayerControl.h"
#include "game/harvest/UnlockPad.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterLockTrigger.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsSignTrigger.h"
#include "game/market/MarketMgr.h"
#include "game/market/MarketPad.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"
#include "engine/render/Renderables.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace game {

namespace {

// The marker's shaft reaches this far above its origin; the hint is a head alone.
constexpr float MarkerTop = 1.1f;
constexpr float HintTop = 0.25f;
// How far a marker's ring reaches round its goal.
constexpr float RingRadius = 0.95f;
// Room left beside a price when the camera keeps it in view.
constexpr float PriceMargin = 0.2f;

// Walks depth first, starting with the node itself, and makes no check for active objects. It asks
// a node for one T, so a second T on the same object would not be visited. A null root is simply
// an empty walk.
template <class T, class F> void EachComponentBelow(engine::GameObject* node, F&& f) {
    if (!node)
        return;
    if (T* c = node->GetComponent<T>())
        f(*c);
    for (const auto& child : node->children())
        EachComponentBelow<T>(child.get(), f);
}

// Leaves look null and searched false, so LookOf still has its one search of the owner to make.
ArrowMgr::PadSpot SpotOf(UnlockPad& pad, engine::Component& owner) {
    return {.pad = &pad, .owner = owner.gameObject()};
}

// Distance on the ground plane; height is ignored, so a raised tile counts no farther away than
// one at floor level.
float Flat(const glm::vec3& a, const glm::vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

} // namespace

// A missing end flag reads as 0, meaning the guide has not ended. When either template fails to
// load, it returns before ResolvePads, so the pad records are not refreshed.
bool ArrowMgr::Init() {
    m_endnow = LocalSave::GetInt(ENDNOW, 0) == 1;
    ArrowF = engine::GameObject::Create("ArrowF"); // always a fresh root
    if (!InitArrow())
        return false;
    Hint = ObjectPool::Instance().Get("MainRoad", "Hint", ArrowF, false);
    if (!Hint)
        return false;
    hintBob_ = Hint->Find("bob");
    const char* sides[4] = {"frame/north", "frame/south", "frame/east", "frame/west"};
    for (size_t i = 0; i < hintSides_.size(); ++i) {
        hintSides_[i] = Hint->Find(sides[i]);
        hintGlow_[i] =
            hintSides_[i] ? hintSides_[i]->GetComponent<engine::MeshRenderer>() : nullptr;
    }
    Hint->SetActive(false);
    // hint_ may point into spots_, which ResolvePads clears and refills, so it has to be dropped
    // first. Forgetting laidOutOn_ makes the fresh hint object get its frame laid out on first
    // use.
    hint_ = nullptr;
    laidOutOn_ = nullptr;
    ResolvePads();
    return true;
}

bool ArrowMgr::InitArrow() {
    Arrow = ObjectPool::Instance().Get("MainRoad", "Arrow", ArrowF, false);
    if (!Arrow)
        return false;
    // The three lists share one index: child i of the template is the marker of step i, so the
    // order of the children matters. Homes are read here, before PlaceMarker can move a marker to
    // a pad.
    ArrowSum.clear();
    homes_.clear();
    grounds_.clear();
    for (const auto& marker : Arrow->children()) {
        ArrowSum.push_back(marker.get());
        homes_.push_back(marker->transform().position());
        grounds_.push_back({marker->Find("ring"), marker->Find("spot")});
    }
    shownPad_ = nullptr;
    // Nothing shows before the first frame of play has worked out the step.
    UnActive();
    return true;
}

void ArrowMgr::ResolvePads() {
    // Records of managers that do not exist yet stay empty. An empty record is harmless later:
    // LookOf returns null for it and the marker stays at its own goal.
    firstTree_ = intake_ = firstShelf_ = firstCounter_ = saleTree_ = PadSpot{};
    spots_.clear();
    if (GardenMgr::Exists() && !GardenMgr::Instance().cocoaControls.empty())
        if (cocoaControl* tree = GardenMgr::Instance().cocoaControls.front())
            firstTree_ = SpotOf(tree->pad, *tree);
    if (FactoryMgr::Exists()) {
        const FactoryMgr& factory = FactoryMgr::Instance();
        if (factory.factory0Control && factory.factory0Control->LockPad)
            if (auto* pad = factory.factory0Control->LockPad->GetComponent<FactoryLockTrigger>())
                intake_ = SpotOf(pad->pad, *pad);
        EachComponentBelow<FactoryLockTrigger>(
            factory.Factory, [this](FactoryLockTrigger& c) { spots_.push_back(SpotOf(c.pad, c)); });
        EachComponentBelow<FactoryLockTriggerNormal>(
            factory.Factory,
            [this](FactoryLockTriggerNormal& c) { spots_.push_back(SpotOf(c.pad, c)); });
        // A level that changes nothing in play is no step worth pointing a player at.
        EachComponentBelow<UpgradeStation>(factory.Factory, [this](UpgradeStation& c) {
            if (c.LevelDrivesAMachine())
                spots_.push_back(SpotOf(c.pad, c));
        });
    }
    if (MarketMgr::Exists()) {
        const MarketMgr& market = MarketMgr::Instance();
        if (!market.nowShelfs.empty() && !market.nowShelfs[0].displayGoodsControls.empty())
            if (DisplayGoodsControl* shelf = market.nowShelfs[0].displayGoodsControls[0])
                if (auto* pad =
                        shelf->gameObject()->GetComponentInChildren<DisplayGoodsSignTrigger>(true))
                    firstShelf_ = SpotOf(pad->pad, *pad);
        if (market.CheckOut && market.CheckOut->childCount() > 0)
            if (auto* pad =
                    market.CheckOut->GetChild(0)->GetComponentInChildren<CounterLockTrigger>(true))
                firstCounter_ = SpotOf(pad->pad, *pad);
        // The cast leaves shelf null for market pads that are not shelf pads, which exempts them
        // from HintStep's check on lines. spots_ must not grow once HintStep has run, because
        // hint_ holds the address of an element and a reallocation would leave it dangling.
        for (engine::GameObject* root : {market.Market, market.CheckOut}) {
            EachComponentBelow<MarketPad>(root, [this](MarketPad& c) {
                spots_.push_back(SpotOf(c.pad, c));
                spots_.back().shelf = dynamic_cast<const DisplayGoodsSignTrigger*>(&c);
            });
            EachComponentBelow<CounterUnLockTrigger>(
                root, [this](CounterUnLockTrigger& c) { spots_.push_back(SpotOf(c.pad, c)); });
        }
    }
}

// Tests the present state and remembers nothing. Step 2, for one, holds just while the player
// carries chocolate, so progress has to be kept in num rather than worked out again from the
// goals. A missing manager or an unknown step counts as not done.
bool ArrowMgr::StepDone(int step) {
    switch (step) {
    case 0:
        return GardenMgr::Exists() && GardenMgr::Instance().GardenLv() >= 1 &&
               GardenMgr::Instance().FirstGetCocoa();
    case 1: {
        if (!FactoryMgr::Exists())
            return false;
        const FactoryMgr& factory = FactoryMgr::Instance();
        return factory.FactoryLv() >= 0 && factory.factory0Control &&
               factory.factory0Control->cocoaNum() >= 1;
    }
    case 2: {
        if (!FactoryMgr::Exists() || FactoryMgr::Instance().FactoryLv() < 1 || !PlayerMgr::Exists())
            return false;
        const PlayerControl* player = PlayerMgr::Instance().playerControl;
        return player && player->playerCondition == PlayerCondition::CarryChocolate;
    }
    case 3:
        return MarketMgr::Exists() && MarketMgr::Instance().chocolateNum()[0] >= 1 &&
               MarketMgr::Instance().FirstDisplayNum();
    case 4: {
        if (!MarketMgr::Exists() || MarketMgr::Instance().counterLv() < 1)
            return false;
        const CounterControl* counters = MarketMgr::Instance().counterControl;
        if (!counters || counters->counterOnes.empty() || !counters->counterOnes[0])
            return false;
        const CounterUnLockTrigger* first = counters->counterOnes[0]->counterUnLockTrigger;
        return first && first->onceAddMoney;
    }
    default:
        return false;
    }
}

// The factory level is compared with two thresholds: step 1 is blocked below 0, later steps below
// 1. At level 0, step 1 therefore has no blocking pad while step 2 still points to the intake. The
// factory is tested before the shelf or counter, so the pad needed first is the one shown.
ArrowMgr::PadSpot* ArrowMgr::BlockingPad(int step) {
    // Every later goal needs the factory open, which the free intake pad does; the shelf and
    // the counter are bought on their own pads (the first of each costs nothing).
    const bool factoryOpen = FactoryMgr::Exists() && FactoryMgr::Instance().FactoryLv() >= 1;
    switch (step) {
    case 0:
        return GardenMgr::Exists() && GardenMgr::Instance().GardenLv() < 1 ? &firstTree_ : nullptr;
    case 1:
        return FactoryMgr::Exists() && FactoryMgr::Instance().FactoryLv() < 0 ? &intake_ : nullptr;
    case 2:
        return factoryOpen ? nullptr : &intake_;
    case 3:
        if (!factoryOpen)
            return &intake_;
        return MarketMgr::Exists() && MarketMgr::Instance().chocolateNum()[0] < 1 ? &firstShelf_
                                                                                  : nullptr;
    case 4:
        if (!factoryOpen)
            return &intake_;
        return MarketMgr::Exists() && MarketMgr::Instance().counterLv() < 1 ? &firstCounter_
                                                                            : nullptr;
    default:
        return nullptr;
    }
}

// If num is 1 and steps 1 and 2 hold but 3 does not, a single call leaves num at 3. When num
// reaches the number of markers, none matches, so all are hidden and nothing is placed. It does
// not consult m_endnow, so a call after UnActive shows the marker of num again.
void ArrowMgr::ArrowBh() {
    // Steps only move on, and several can pass in one frame when their goals already hold.
    while (num < StepCount && StepDone(num))
        ++num;
    numnow = num;
    const int markers = static_cast<int>(ArrowSum.size());
    for (int i = 0; i < markers; ++i)
        ArrowSum[i]->SetActive(i == num);
    if (num < markers)
        PlaceMarker(num);
}

// `step` must be a valid index into ArrowSum; homes_ and grounds_ have the same length. It runs
// again with each ArrowBh call, so a marker returns to its home once the blocking pad is bought.
void ArrowMgr::PlaceMarker(int step) {
    engine::GameObject* marker = ArrowSum[static_cast<size_t>(step)];
    PadSpot* spot = BlockingPad(step);
    PadLook* look = spot ? LookOf(*spot) : nullptr;
    // A pad not drawn yet leaves the marker at its own goal.
    if (look && !look->gameObject()->activeInHierarchy())
        look = nullptr;
    shownPad_ = look ? spot : nullptr;
    const glm::vec3 at = look ? OverPrice(*look, PadHover) : homes_[static_cast<size_t>(step)];
    if (marker->transform().position() != at)
        marker->transform().SetPosition(at);
    // Over a pad the tile itself marks the ground; a ring there would lie over the price.
    for (engine::GameObject* ground : grounds_[static_cast<size_t>(step)])
        if (ground && ground->activeSelf() == (look != nullptr))
            ground->SetActive(look == nullptr);
}

// The pad's own tile is asked for on every call, so one assigned later is picked up. The search
// below the owner runs once, and its result is kept even when null; a tile added there afterwards
// is not found.
PadLook* ArrowMgr::LookOf(PadSpot& spot) {
    if (!spot.pad)
        return nullptr;
    if (PadLook* own = spot.pad->look())
        return own;
    if (!spot.searched && spot.owner) {
        spot.searched = true;
        spot.look = spot.owner->GetComponentInChildren<PadLook>(true);
    }
    return spot.look;
}

// `height` is an absolute world height, not an offset from the price. With a price centred at z
// 2.0 and 0.4 deep, the result lies at z 2.0 + 0.2 + 0.3 = 2.5.
glm::vec3 ArrowMgr::OverPrice(const PadLook& look, float height) {
    const glm::vec3 price = look.PriceCentre();
    // The price lies flat with its top up the screen (+z): what hangs past its far edge is drawn
    // above it, whatever the camera's height.
    return {price.x, height, price.z + 0.5f * look.PriceSize().y + PriceClearance};
}

// Only the last tree in the list is considered, and none is on sale once that one is unlocked. A
// new tree replaces the whole record, which also discards the old cached tile, but the address
// stays the same, so hint_ remains valid.
ArrowMgr::PadSpot* ArrowMgr::TreeForSale() {
    if (!GardenMgr::Exists() || GardenMgr::Instance().cocoaControls.empty())
        return nullptr;
    cocoaControl* tree = GardenMgr::Instance().cocoaControls.back();
    if (!tree || tree->isUnlock)
        return nullptr;
    // A bought tree makes the next one: the spot follows it.
    if (saleTree_.pad != &tree->pad)
        saleTree_ = SpotOf(tree->pad, *tree);
    return &saleTree_;
}

void ArrowMgr::HintStep(const glm::vec3& player) {
    if (!Hint)
        return;
    // Without a wallet the gold counts as 0, which leaves free pads alone affordable. An amount
    // owed equal to the gold is still covered.
    const int gold = CurrencyMgr::Exists() ? CurrencyMgr::Instance().Gold() : 0;
    const int lines = FactoryMgr::Exists() ? FactoryMgr::Instance().FactoryLv() : 0;
    const auto affordable = [gold, lines](PadSpot& spot) -> PadLook* {
        if (!spot.pad || !spot.pad->onSale() || spot.pad->owed > gold)
            return nullptr;
        // A shelf for a kind no line makes would stand empty.
        if (spot.shelf && spot.shelf->bh > lines)
            return nullptr;
        PadLook* look = LookOf(spot);
        return look && look->gameObject()->activeInHierarchy() ? look : nullptr;
    };
    PadSpot* best = nullptr;
    float nearest = std::numeric_limits<float>::max();
    const auto consider = [&](PadSpot* spot) {
        if (!spot)
            return;
        PadLook* look = affordable(*spot);
        if (!look)
            return;
        // The bonus is 1 unit: a shown pad 4.0 away competes as 3.0, so a rival at 3.2 loses and
        // one at 2.9 wins. On an exact tie the pad considered first stays, and the tree comes
        // before spots_.
        float d = Flat(look->Centre(), player);
        // The pad shown keeps the hint until another is clearly nearer.
        if (spot == hint_)
            d -= HintSwitch;
        if (d < nearest) {
            nearest = d;
            best = spot;
        }
    };
    consider(TreeForSale());
    for (PadSpot& spot : spots_)
        consider(&spot);
    // Kept even when the hint is about to be hidden because the player stands on the pad, so that
    // pad still has its distance bonus when the player steps off. A set hint_ therefore does not
    // mean that the hint is visible.
    hint_ = best;
    // Standing on it, the player has found it.
    const bool show = best && !best->pad->onPad();
    if (Hint->activeSelf() != show)
        Hint->SetActive(show);
    if (!show)
        return;
    // Cannot be null here, since a pad becomes best only after its tile was found. The layout is
    // redone when the tile changes, not when the same tile moves or is resized.
    PadLook* look = LookOf(*best);
    if (look != laidOutOn_)
        LayOutHint(*look);
    // The head bobs and the frame breathes, together and slowly.
    const float wave = std::sin(engine::Time::time() * (6.2831853f / HintBobSeconds));
    if (hintBob_)
        hintBob_->transform().SetPosition(hintHead_ + glm::vec3(0.0f, HintBob * wave, 0.0f));
    for (engine::MeshRenderer* glow : hintGlow_)
        if (glow)
            glow->color.a = 0.7f + 0.25f * wave;
}

void ArrowMgr::LayOutHint(PadLook& look) {
    laidOutOn_ = &look;
    // The frame turns with the tile (a shelf's pad turns with its row) and hugs it from
    // outside, so it lies on none of the tile's own marks.
    const glm::vec3 tile = look.transform().position();
    Hint->transform().SetPosition({tile.x, 0.0f, tile.z});
    Hint->transform().SetRotation(look.transform().rotation());
    // The outer size adds gap and bar on both sides: a tile 2.0 wide gives 2.0 + 2 x 0.26 = 2.52.
    // The bar's inner edge is then 1.26 - 0.18 = 1.08 from the centre, which is the tile's half
    // width plus the 0.08 gap.
    const float w = look.size.x + 2.0f * (HintFrameGap + HintFrameWidth);
    const float d = look.size.y + 2.0f * (HintFrameGap + HintFrameWidth);
    const float b = HintFrameWidth, y = 0.5f * HintFrameHeight;
    // Places and sizes follow the order in which Init fills hintSides_: north, south, east, west.
    // The first two span the full width and the other two are shorter by two bar widths, so the
    // bars meet at the corners without overlapping.
    const glm::vec3 places[4] = {{0.0f, y, 0.5f * (d - b)},
                                 {0.0f, y, -0.5f * (d - b)},
                                 {0.5f * (w - b), y, 0.0f},
                                 {-0.5f * (w - b), y, 0.0f}};
    const glm::vec3 sizes[4] = {{w, HintFrameHeight, b},
                                {w, HintFrameHeight, b},
                                {b, HintFrameHeight, d - 2.0f * b},
                                {b, HintFrameHeight, d - 2.0f * b}};
    for (size_t i = 0; i < hintSides_.size(); ++i) {
        if (!hintSides_[i])
            continue;
        hintSides_[i]->transform().SetLocalPosition(places[i]);
        hintSides_[i]->transform().SetLocalScale(sizes[i]);
    }
    hintHead_ = OverPrice(look, HintHover);
    // The head's dark edge lies behind it along the camera's view, whichever way the tile turns.
    if (hintBob_)
        hintBob_->transform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// Spans from the ground at the price's near edge to `top` just beyond its far edge. Callers pass
// hover height plus the object's own height: 1.0 + 1.1 = 2.1 for a marker, 1.2 + 0.25 = 1.45 for
// the hint.
void ArrowMgr::PadGoal(PadLook& look, float top, Goal& out) {
    const glm::vec3 price = look.PriceCentre();
    const glm::vec2 size = look.PriceSize();
    out.low = {price.x, 0.0f, price.z - 0.5f * size.y};
    out.high = OverPrice(look, top);
    out.halfWidth = 0.5f * size.x + PriceMargin;
}

// `out` is written only when the result is true. Before the end it describes the current marker,
// afterwards the hint; a marker that is still inactive, as right after Init, yields false.
bool ArrowMgr::FramedGoal(Goal& out) {
    if (!IsEnd()) {
        if (numnow < 0 || numnow >= static_cast<int>(ArrowSum.size()) ||
            !ArrowSum[static_cast<size_t>(numnow)]->activeSelf())
            return false;
        if (PadLook* look = shownPad_ ? LookOf(*shownPad_) : nullptr) {
            PadGoal(*look, PadHover + MarkerTop, out);
            return true;
        }
        const glm::vec3 home = ArrowSum[static_cast<size_t>(numnow)]->transform().position();
        out.low = {home.x, 0.0f, home.z};
        out.high = home + glm::vec3(0.0f, MarkerTop, 0.0f);
        out.halfWidth = RingRadius;
        return true;
    }
    // hint_ alone is not enough, because it stays set while the hint is hidden under the player.
    if (!hint_ || !Hint || !Hint->activeSelf())
        return false;
    PadLook* look = LookOf(*hint_);
    if (!look)
        return false;
    PadGoal(*look, HintHover + HintTop, out);
    return true;
}

// Running out of markers ends the guide for this session even when the saved flag is not set. With
// no markers loaded, 0 >= 0 makes it ended from the start.
bool ArrowMgr::IsEnd() const {
    return m_endnow || numnow >= static_cast<int>(ArrowSum.size());
}

void ArrowMgr::UnActive() {
    for (engine::GameObject* marker : ArrowSum)
        marker->SetActive(false);
}

// Changes the flag and its stored copy together, so the next Init reads the same state. It neither
// hides a marker nor touches num.
void ArrowMgr::Setendnow(bool value) {
    m_endnow = value;
    LocalSave::SetInt(ENDNOW, value ? 1 : 0);
}

// Missing objects are written as empty paths. hintAt can name a pad while hintShown is false,
// namely when the player stands on it.
void ArrowMgr::Dump(nlohmann::json& out) const {
    out["root"] = ArrowF ? ArrowF->Path() : "";
    out["endnow"] = m_endnow;
    out["num"] = num;
    out["numnow"] = numnow;
    out["markers"] = ArrowSum.size();
    out["markerAtPad"] = shownPad_ && shownPad_->owner ? shownPad_->owner->Path() : "";
    out["hintShown"] = Hint && Hint->activeSelf();
    out["hintAt"] = hint_ && hint_->owner ? hint_->owner->Path() : "";
}

} // namespace game
