/*
 * Gathers what gold can buy into one list of offers and works through it one purchase at a time,
 * walking onto a pad or, for workers, handing over to the hiring panel. Resolve must succeed
 * first, since the other methods index into that list. Observe keeps the saving goal and notices
 * when nothing is left, while Play picks an offer and carries it out over many calls. They share
 * current_, the offer being bought, and goal_, the seller being saved for, both indexes with -1
 * for none. A purchase is recognised by a change in Progress, not by gold leaving the wallet.
 */
#include "app/headless/autopilot/ShopStep.h"

#include "app/headless/autopilot/MarketReads.h"
#include "app/headless/autopilot/Pilot.h"

#include "game/currency/CurrencyMgr.h"
#include "game/currency/GoldLedger.h"
#include "game/factory/DisintegratorControl.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/factory/MoldControl.h"
#include "game/factory/ProcessControl.h"
#include "game/factory/RoasterTrigger.h"
#include "game/factory/UpgradeStation.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PlayerControl.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/CounterworkTrigger.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/MarketMgr.h"
#include "game/ui/BattleWindow.h"
#include "game/workers/EmployControl.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cstdio>

namespace app {

namespace {

// Inside the tree's base volume, which is its pad.
const glm::vec3 kTreePad{0.0f, 0.0f, -1.0f};
// Towards the camera, off the largest pad (a tree's base, 4.4 across).
const glm::vec3 kStepOff{0.0f, 0.0f, -3.0f};
// Indexed directly by the page number, so the order here must match the pages from FarmerPage to
// SellerPage.
const char* const kPageNames[] = {"farmer", "porter", "seller"};

// Visits the node itself, then its children depth first. The recursion passes f on as an lvalue,
// so one and the same callable sees the whole subtree. Inactive nodes are visited too.
template <class F> void EachBelow(engine::GameObject* node, F&& f) {
    f(node);
    for (const auto& child : node->children())
        EachBelow(child.get(), f);
}

// Finds the name from the station's dynamic type. The results are string literals, so an offer can
// hold the pointer for as long as it likes.
const char* StationLabel(const game::UpgradeStation* s) {
    if (dynamic_cast<const game::RoasterTrigger*>(s))
        return "the roaster";
    if (dynamic_cast<const game::MoldControl*>(s))
        return "the mold";
    if (dynamic_cast<const game::ProcessControl*>(s))
        return "the process station";
    if (dynamic_cast<const game::disintegratorControl*>(s))
        return "the disintegrator";
    return "a station";
}

// A missing pad counts as hidden, so an offer without one is simply not on sale. A hidden parent
// hides the pad as well.
bool Shown(const engine::GameObject* o) {
    return o && o->activeInHierarchy();
}

} // namespace

// An offer that finds the list full is dropped without a word here; Resolve detects that case from
// the final count.
void ShopStep::Add(const Offer& offer) {
    if (count_ < offers_.size())
        offers_[count_++] = offer;
}

bool ShopStep::Resolve() {
    if (!game::GardenMgr::Exists() || !game::FactoryMgr::Exists() || !game::MarketMgr::Exists() ||
        !game::BattleWindow::Instance())
        return false;
    const game::FactoryMgr& factory = game::FactoryMgr::Instance();
    const game::MarketMgr& market = game::MarketMgr::Instance();
    // Fewer than five lines or two counters means the scene is not complete yet, and a list built
    // now would lack offers for good.
    if (!factory.Factory || factory.FactoryControls.size() < 5 || !market.counterControl ||
        market.counterControl->counterOnes.size() < 2 || market.displayGoodsControls.empty())
        return false;
    // An earlier attempt may have failed halfway through the counters, so the list starts again
    // from empty.
    count_ = 0;
    Add({.what = What::Tree, .label = "tree"});
    for (game::FactoryControl* line : factory.FactoryControls)
        if (line && line->bh >= 2)
            Add({.what = What::Line, .pad = line->LockPad, .line = line, .index = line->bh});
    // Stations still hidden are listed as well: OnSale tests visibility at the time of buying, and
    // SoldOut holds off the finish until they reach their last level.
    EachBelow(factory.Factory, [this](engine::GameObject* node) {
        if (auto* s = node->GetComponent<game::UpgradeStation>())
            Add({.what = What::Station, .pad = node, .station = s, .label = StationLabel(s)});
    });
    for (game::DisplayGoodsControl* shelf : market.displayGoodsControls)
        if (shelf)
            Add({.what = What::Shelf, .pad = shelf->Sign, .shelf = shelf, .index = shelf->bh});
    for (game::CounterOne* counter : market.counterControl->counterOnes) {
        if (!counter)
            return false;
        Add({.what = What::Counter,
             .pad = counter->Lock,
             .counter = counter,
             .index = counter->bh + 1});
        auto* trigger =
            counter->gameObject()->GetComponentInChildren<game::CounterUnLockTrigger>(true);
        auto* levelPad =
            counter->gameObject()->GetComponentInChildren<game::CounterupLvTrigger>(true);
        if (!trigger || !levelPad)
            return false;
        // This offer draws on two components: the level pad's object says where to stand, while
        // the unlock trigger holds what is owed and the level reached.
        Add({.what = What::CounterLevel,
             .pad = levelPad->gameObject(),
             .counter = counter,
             .counterLevel = trigger,
             .index = counter->bh + 1});
    }
    const game::BattleWindow* hud = game::BattleWindow::Instance();
    // Slots not yet unlocked are listed too, because the list is not extended later. OnSale skips
    // them until the HUD counts them as unlocked.
    for (int page = game::BattleWindow::FarmerPage; page <= game::BattleWindow::SellerPage; ++page)
        for (size_t slot = 0; slot < hud->SlotViews(page).size(); ++slot)
            Add({.what = What::Hire,
                 .label = kPageNames[page],
                 .index = static_cast<int>(slot),
                 .page = page});
    // A list filled to the last place is refused, since it looks the same as one that had to drop
    // offers. The array therefore needs at least one place more than there are offers.
    return count_ < offers_.size();
}

// Tells whether the offer can be bought now, leaving aside whether there is gold for it. The price
// may be written even when the answer is false, and on some early returns it is not touched, so
// callers start it at 0 and trust it only after true.
bool ShopStep::OnSale(const Offer& o, int& price) const {
    switch (o.what) {
    case What::Tree: {
        // The first tree is the garden's own business, bought on the way to its first crate.
        const game::GardenMgr& garden = game::GardenMgr::Instance();
        if (garden.GardenLv() < 1 || garden.GardenLv() >= garden.GardenLvMax ||
            garden.cocoaControls.empty())
            return false;
        const game::cocoaControl* tree = garden.cocoaControls.back();
        price = tree->money;
        return tree && !tree->isUnlock && Shown(tree->gameObject());
    }
    case What::Line:
        // The lines share one price; the lock and the visible pad decide which of them it applies
        // to.
        price = game::FactoryMgr::Instance().FactoryLockMoney();
        return game::FactoryMgr::Instance().FactoryLv() >= 1 && o.line->isLock() && Shown(o.pad);
    case What::Station:
        // A station shown this frame starts on the next: until then it has not read what it
        // costs (its key names it), and would look free.
        price = o.station->pad.owed;
        return Shown(o.pad) && !o.station->levelKey.empty() && !o.station->pad.endLv;
    // The kind counts from 1 and the price list from 0: a shelf of kind 3 reads entry 2 and waits
    // until FactoryLv is 3.
    case What::Shelf:
        // A shelf is worth its price once its kind is made: line k makes kind k.
        price = game::MarketMgr::Instance().chocolateMoney()[static_cast<size_t>(o.index - 1)];
        return o.shelf->displayGoodsCondition == game::DisplayGoodsCondition::Lock &&
               Shown(o.pad) && game::FactoryMgr::Instance().FactoryLv() >= o.index;
    case What::Counter:
        price = game::MarketMgr::Instance().counterMoney();
        return o.counter->counterCondition == game::CounterCondition::Lock && Shown(o.pad);
    case What::CounterLevel:
        price = o.counterLevel->pad.owed;
        return o.counter->counterCondition == game::CounterCondition::UnLock &&
               !o.counterLevel->pad.endLv && Shown(o.pad);
    case What::Hire: {
        const game::BattleWindow* hud = game::BattleWindow::Instance();
        const game::EmployControl* slot = HiringPanel::Slot(o.page, o.index);
        if (!slot || o.index >= hud->UnlockedSlots(o.page) || slot->IsMax())
            return false;
        price = slot->EmployMoney();
        return true;
    }
    }
    return false;
}

// Not the opposite of OnSale: an offer that is hidden or still locked away is neither on sale nor
// sold out. A worker slot that cannot be found counts as unsold, which keeps the shop from
// finishing early.
bool ShopStep::SoldOut(const Offer& o) const {
    switch (o.what) {
    case What::Tree:
        return game::GardenMgr::Instance().GardenLv() >= game::GardenMgr::Instance().GardenLvMax;
    case What::Line:
        return !o.line->isLock();
    case What::Station:
        return o.station->pad.endLv;
    case What::Shelf:
        return o.shelf->displayGoodsCondition == game::DisplayGoodsCondition::UnLock;
    case What::Counter:
        return o.counter->counterCondition == game::CounterCondition::UnLock;
    case What::CounterLevel:
        return o.counterLevel->pad.endLv;
    case What::Hire: {
        const game::EmployControl* slot = HiringPanel::Slot(o.page, o.index);
        return slot && slot->IsMax();
    }
    }
    return true;
}

// A number that changes when the offer is bought. Play stores it on choosing and later tests only
// for a difference, so the scales need not agree between kinds of offer. For a worker, 0 means not
// hired, which the saving and weighing rely on.
int ShopStep::Progress(const Offer& o) const {
    switch (o.what) {
    case What::Tree:
        return game::GardenMgr::Instance().GardenLv();
    case What::Line:
        return o.line->isLock() ? 0 : 1;
    case What::Station:
        return o.station->pad.level;
    case What::Shelf:
        return static_cast<int>(o.shelf->displayGoodsCondition);
    case What::Counter:
        return static_cast<int>(o.counter->counterCondition);
    case What::CounterLevel:
        return o.counterLevel->pad.level;
    case What::Hire: {
        const game::EmployControl* slot = HiringPanel::Slot(o.page, o.index);
        return slot ? slot->EmployLv() : 0;
    }
    }
    return 0;
}

glm::vec3 ShopStep::Where(const Offer& o) const {
    // Needs at least one tree in the garden. OnSale has checked that before a tree can become the
    // current offer.
    if (o.what == What::Tree)
        return game::GardenMgr::Instance().cocoaControls.back()->transform().position() + kTreePad;
    return market_reads::PadCentre(o.pad);
}

void ShopStep::Describe(const Offer& o, bool pending, char* out, size_t size) const {
    // Named as it reads once bought: a purchase still to make counts one ahead.
    const int ahead = pending ? 1 : 0;
    const int now = Progress(o) + ahead;
    switch (o.what) {
    case What::Tree:
        // The tree's number is one below the garden level after the purchase. At level 3 a pending
        // purchase gives 3 + 1 - 1, tree 3; once bought, the level is 4 and the name is still tree
        // 3.
        std::snprintf(out, size, "tree %d", now - 1);
        return;
    case What::Line:
        std::snprintf(out, size, "line %d", o.index);
        return;
    case What::Station:
        // Molds and process stations exist per line, so their text needs the line number to tell
        // them apart.
        if (dynamic_cast<const game::MoldControl*>(o.station) ||
            dynamic_cast<const game::ProcessControl*>(o.station))
            std::snprintf(out, size, "%s of line %d to level %d", o.label, o.station->bh, now);
        else
            std::snprintf(out, size, "%s to level %d", o.label, now);
        return;
    case What::Shelf: {
        const int bought =
            game::MarketMgr::Instance().chocolateNum()[static_cast<size_t>(o.index - 1)] + ahead;
        std::snprintf(out, size, "shelf %d of kind %d", bought, o.index);
        return;
    }
    case What::Counter:
        std::snprintf(out, size, "counter %d", o.index);
        return;
    case What::CounterLevel:
        std::snprintf(out, size, "counter %d to level %d", o.index, now);
        return;
    case What::Hire:
        // A first hire carries its own verb once made, which is why Bought does not put "bought"
        // in front of it.
        if (now <= 1)
            std::snprintf(out, size, pending ? "%s %d" : "hired %s %d", o.label, o.index + 1);
        else
            std::snprintf(out, size, "%s %d to level %d", o.label, o.index + 1, now);
        return;
    }
}

int ShopStep::Weighed(const Offer& o, int price) const {
    // The first worker of a kind works for good and frees the hands for everything else: worth
    // several times its price, so it comes before dearer things and most cheap ones.
    if (o.what == What::Hire && o.index == 0 && Progress(o) == 0)
        return price / FirstWorkerWorth;
    return price;
}

// Picks the first unhired seller on sale, or -1 while the first farmer or porter can still be
// hired. One of those waiting out a failed attempt is skipped and does not block the seller, nor
// do the later farmer and porter slots.
int ShopStep::SellerToSaveFor(const Pilot& pilot) const {
    int seller = -1;
    for (size_t i = 0; i < count_; ++i) {
        const Offer& o = offers_[i];
        int price = 0;
        if (o.what != What::Hire || Progress(o) != 0 || o.retryAt > pilot.now() ||
            !OnSale(o, price))
            continue;
        if (o.page != game::BattleWindow::SellerPage) {
            if (o.index == 0)
                return -1; // the first farmer or porter comes first: it costs a tenth as much
        } else if (seller < 0) {
            seller = static_cast<int>(i);
        }
    }
    return seller;
}

void ShopStep::Save(Pilot& pilot) {
    const game::CurrencyMgr& wallet = game::CurrencyMgr::Instance();
    if (goal_ >= 0) {
        const Offer& o = offers_[static_cast<size_t>(goal_)];
        int price = 0;
        // Hired, or its panel failed and it is left for a while.
        if (Progress(o) == 0 && o.retryAt <= pilot.now() && OnSale(o, price)) {
            goalPrice_ = price;
            return;
        }
        goal_ = -1;
    }
    // A purchase under way is finished first: it may be the porter the saving waits for.
    if (current_ >= 0)
        return;
    goal_ = SellerToSaveFor(pilot);
    if (goal_ < 0)
        return;
    const Offer& o = offers_[static_cast<size_t>(goal_)];
    OnSale(o, goalPrice_);
    // Gold held and total earned are recorded together as the baseline from which SetAside works
    // out the reserve.
    goldAtGoal_ = wallet.Gold();
    earnedAtGoal_ = wallet.ledger.Total(game::GoldLedger::Side::Earned, true);
    if (goalPrice_ > goldAtGoal_)
        pilot.Note("saving for %s %d: %d gold, %d held", o.label, o.index + 1, goalPrice_,
                   wallet.Gold());
}

// The reserve grows with income since the goal was set, not with the gold now held, so spending in
// the meantime does not shrink it. If the share were 3 parts of 4, 200 held at the start and 600
// earned would reserve 600, or 500 if the seller costs only that. The cap at the price also makes
// the result fit an int.
int ShopStep::SetAside() const {
    if (goal_ < 0)
        return 0;
    const int64_t earned =
        game::CurrencyMgr::Instance().ledger.Total(game::GoldLedger::Side::Earned, true) -
        earnedAtGoal_;
    const int64_t share = (goldAtGoal_ + earned) * SetAsideParts / SetAsideOf;
    return static_cast<int>(std::min<int64_t>(share, goalPrice_));
}

int ShopStep::Choose(const Pilot& pilot) const {
    const int gold = game::CurrencyMgr::Instance().Gold();
    // An affordable goal wins outright and may use the reserve, which exists for it.
    if (goal_ >= 0 && goalPrice_ <= gold)
        return goal_;
    int best = -1, bestWeight = 0, bestPrice = 0;
    for (size_t i = 0; i < count_; ++i) {
        const Offer& o = offers_[i];
        int price = 0;
        if (static_cast<int>(i) == goal_ || o.retryAt > pilot.now() || !OnSale(o, price))
            continue;
        const int weighed = Weighed(o, price);
        // On equal weights the offer listed earlier stays.
        if (best < 0 || weighed < bestWeight) {
            best = static_cast<int>(i);
            bestWeight = weighed;
            bestPrice = price;
        }
    }
    // Saving up for it, nothing dearer bought meanwhile.
    return best >= 0 && bestPrice <= gold - SetAside() ? best : -1;
}

void ShopStep::Bought(Pilot& pilot) {
    const Offer& o = offers_[static_cast<size_t>(current_)];
    char what[48];
    Describe(o, false, what, sizeof what);
    // What this purchase took from the wallet since it was chosen, as the ledger has it: the
    // price read when choosing may be out of date by the time the pad has sold.
    const long long paid =
        game::CurrencyMgr::Instance().ledger.Total(game::GoldLedger::Side::Spent, true) -
        spentAtChoice_;
    if (o.what == What::Hire && Progress(o) <= 1)
        pilot.Note("%s for %lld gold", what, paid);
    else
        pilot.Note("bought %s for %lld gold", what, paid);
    // A gap lies between two purchases, so the wait before the first one is not counted.
    if (purchases_ > 0 && pilot.now() - lastPurchase_ > longestGap_)
        longestGap_ = pilot.now() - lastPurchase_;
    lastPurchase_ = pilot.now();
    ++purchases_;
    // Observe and Play can both detect a purchase; clearing the index keeps it from being counted
    // twice.
    current_ = -1;
}

void ShopStep::Observe(Pilot& pilot) {
    if (finished_)
        return;
    Save(pilot);
    for (size_t i = 0; i < count_; ++i)
        if (!SoldOut(offers_[i]))
            return;
    // The last purchase is noted before the last word.
    if (current_ >= 0 && Progress(offers_[static_cast<size_t>(current_)]) != progressBefore_)
        Bought(pilot);
    finished_ = true;
    pilot.Lift();
    pilot.Note("everything is bought: %d purchases, longest gap %.0f s", purchases_, longestGap_);
}

bool ShopStep::Play(Pilot& pilot) {
    if (finished_)
        return false;
    // A panel under way comes before everything else, even before the look at what the hands
    // carry, because it has to be tapped through until it closes.
    if (panel_.active()) {
        const HiringPanel::Result r = panel_.Play(pilot);
        if (r == HiringPanel::Result::Done && current_ >= 0 &&
            Progress(offers_[static_cast<size_t>(current_)]) != progressBefore_) {
            Bought(pilot);
        } else if (r != HiringPanel::Result::Busy && current_ >= 0) {
            Offer& o = offers_[static_cast<size_t>(current_)];
            pilot.Note("could not hire or upgrade %s %d: the panel's button was not there to tap "
                       "with %d gold",
                       o.label, o.index + 1, game::CurrencyMgr::Instance().Gold());
            o.retryAt = pilot.now() + RetrySeconds;
            current_ = -1;
        }
        return true;
    }
    // Has to come before the checks below, which may drop the current offer: a purchase completed
    // since the last call would then go unrecorded.
    if (current_ >= 0 && Progress(offers_[static_cast<size_t>(current_)]) != progressBefore_)
        Bought(pilot);

    const game::PlayerControl* player = pilot.player();
    // With cocoa in the hands the purchase is given up, not paused, and the next free moment
    // chooses afresh.
    if (player->playerCondition == game::PlayerCondition::CarryCocoa ||
        player->playerCondition == game::PlayerCondition::CarryFlyCocoa) {
        current_ = -1;
        return false;
    }
    if (current_ >= 0) {
        int price = 0;
        const Offer& o = offers_[static_cast<size_t>(current_)];
        // Checked against all the gold held, without the reserve, which matters only when
        // choosing. Payments already made to the pad would otherwise have to be weighed against it
        // again.
        if (!OnSale(o, price) || price > game::CurrencyMgr::Instance().Gold())
            current_ = -1;
    }
    if (current_ < 0) {
        current_ = Choose(pilot);
        if (current_ < 0)
            return false;
        const Offer& o = offers_[static_cast<size_t>(current_)];
        spentAtChoice_ =
            game::CurrencyMgr::Instance().ledger.Total(game::GoldLedger::Side::Spent, true);
        progressBefore_ = Progress(o);
        padSince_ = -1.0;
        steppingOff_ = false;
        if (o.what == What::Hire) {
            panel_.Begin(o.page, o.index);
            // The second call enters the panel branch above, so the panel gets its first frame at
            // once. This relies on Begin leaving the panel active, as a worker's offer has no pad
            // to walk to.
            return Play(pilot);
        }
    }
    Offer& o = offers_[static_cast<size_t>(current_)];
    // The spot is 3.0 from the pad point, so a walk ending 0.3 short is still 2.7 away, beyond the
    // 2.2 half-width of the largest pad.
    if (steppingOff_) {
        // Off the pad and back on starts its payments again.
        if (pilot.WalkTo(Where(o) + kStepOff, 0.3f))
            steppingOff_ = false;
        return true;
    }
    if (!pilot.WalkTo(Where(o), 0.3f))
        return true;
    // Standing still on the pad pays into it.
    int price = 0;
    OnSale(o, price);
    // Two clocks run here: padSince_ starts at the first arrival and is left alone, while paidAt_
    // restarts whenever the price moves, the sign that the pad is taking gold.
    if (padSince_ < 0.0 || price != lastPrice_) {
        lastPrice_ = price;
        paidAt_ = pilot.now();
        if (padSince_ < 0.0)
            padSince_ = pilot.now();
    }
    if (pilot.now() - paidAt_ > StallSeconds) {
        steppingOff_ = true;
        // Restarted so that the return to the pad gets a full stall period before the next step
        // off.
        paidAt_ = pilot.now();
    }
    // Counted from the first arrival, including the steps off and back, so repeated stalls cannot
    // hold the character here without end.
    if (pilot.now() - padSince_ > GiveUpSeconds) {
        char what[48];
        Describe(o, true, what, sizeof what);
        pilot.Note("could not buy %s: %.0f s on its pad with %d gold", what, GiveUpSeconds,
                   game::CurrencyMgr::Instance().Gold());
        // Until then Choose and the saving for a seller both pass this offer over, which leaves
        // room for others.
        o.retryAt = pilot.now() + RetrySeconds;
        current_ = -1;
    }
    return true;
}

const char* ShopStep::Phase() const {
    if (finished_)
        return "shop: everything bought";
    // Tested before current_, which is also set during a hire and would report it as plain buying.
    if (panel_.active())
        return "shop: on the hiring panel";
    if (current_ >= 0)
        return "shop: buying";
    return goal_ >= 0 ? "shop: saving for a seller" : "shop: saving";
}

} // namespace app
