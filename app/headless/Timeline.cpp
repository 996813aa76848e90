/*
 * Samples the running game's economy and appends it to a CSV file. A snapshot starts at zero and
 * is filled from the managers, the scene's objects and the local save; cocoa and chocolate are
 * running sums to which several helpers add, so each helper must run once per snapshot. AfterFrame
 * is called with the play time, decides which rows are due and passes them to WriteRow. Open has
 * to succeed first, since without a file both do nothing.
 */
#include "app/headless/Timeline.h"

#include "app/headless/autopilot/Autopilot.h"

#include "game/boot/AwayMgr.h"
#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"
#include "game/factory/ChocolateControl.h"
#include "game/factory/DisplayControl.h"
#include "game/factory/Factory0Control.h"
#include "game/factory/FactoryControl.h"
#include "game/factory/FactoryMgr.h"
#include "game/harvest/CocoaControl.h"
#include "game/harvest/GardenMgr.h"
#include "game/harvest/PlayerControl.h"
#include "game/market/CounterControl.h"
#include "game/market/CounterOne.h"
#include "game/market/CounterUnLockTrigger.h"
#include "game/market/DisplayGoodsControl.h"
#include "game/market/DisplayGoodsRoot.h"
#include "game/market/MarketMgr.h"
#include "game/workers/FarmerControl.h"
#include "game/workers/PorterControl.h"
#include "game/world/PlayerMgr.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace app {

namespace {

// Hired slots of every kind: a slot counts once its level is above 0.
int WorkersHired() {
    int hired = 0;
    // Read from the save rather than the scene. A slot with no stored key reads as 0 and is not
    // counted, so the result runs from 0 to 18.
    for (const char* prefix : {"FARMEREMPLOYLV", "PORTEREMPLOYLV", "SELLEREMPLOYLV"})
        for (int n = 1; n <= 6; ++n)
            if (game::LocalSave::GetInt(game::LocalSave::NumberedKey(prefix, n), 0) > 0)
                ++hired;
    return hired;
}

// Null entries are skipped, and only the object's own active flag is looked at.
int CountActive(const std::vector<engine::GameObject*>& objects) {
    return static_cast<int>(std::count_if(objects.begin(), objects.end(),
                                          [](auto* o) { return o && o->activeSelf(); }));
}

void CountMarket(EconomySnapshot& s) {
    if (!game::MarketMgr::Exists())
        return;
    const game::MarketMgr& market = game::MarketMgr::Instance();
    // A negative entry adds nothing instead of cancelling real shelves: 2, -1 and 3 give 5.
    for (int n : market.chocolateNum())
        s.shelves += std::max(0, n);
    s.counters = std::max(0, market.counterLv());
    for (const game::DisplayGoodsControl* shelf : market.displayGoodsControls)
        if (shelf && shelf->displayGoodsRoot)
            s.chocolate += shelf->displayGoodsRoot->nowNum;
    if (market.counterControl)
        for (const game::CounterOne* counter : market.counterControl->counterOnes)
            if (counter && counter->counterUnLockTrigger)
                s.served += counter->counterUnLockTrigger->servedCount;
}

// Lines without a display are passed over, and their level still counts in `lines`.
void CountFactory(EconomySnapshot& s) {
    if (!game::FactoryMgr::Exists())
        return;
    const game::FactoryMgr& factory = game::FactoryMgr::Instance();
    s.lines = std::max(0, factory.FactoryLv());
    if (factory.factory0Control)
        s.cocoa += factory.factory0Control->cocoaNum();
    for (const game::FactoryControl* line : factory.FactoryControls)
        if (line && line->displayControl)
            s.chocolate += line->displayControl->nowNum;
}

void CountCarried(EconomySnapshot& s) {
    engine::Engine* engine = engine::Engine::CurrentOrNull();
    if (!engine)
        return;
    // Pieces on their way along the belts.
    s.chocolate += static_cast<int>(engine->FindObjectsOfType<game::ChocolateControl>().size());
    // The box flag is checked first, so pods left active on a farmer without a box are not
    // counted.
    for (const game::FarmerControl* farmer : engine->FindObjectsOfType<game::FarmerControl>())
        if (farmer->hasBox)
            s.cocoa += CountActive(farmer->CocoaSum);
    for (const game::PorterControl* porter : engine->FindObjectsOfType<game::PorterControl>())
        s.chocolate += porter->nowNum;
    if (game::PlayerMgr::Exists())
        if (const game::PlayerControl* player = game::PlayerMgr::Instance().playerControl) {
            // The player's cocoa counts only while a crate is on the back or flying onto it;
            // chocolate in hand is added whatever the condition.
            if (player->playerCondition == game::PlayerCondition::CarryCocoa ||
                player->playerCondition == game::PlayerCondition::CarryFlyCocoa)
                s.cocoa += player->cocoaNum;
            s.chocolate += player->nowChocolateNum();
        }
}

// A milestone's text as one CSV cell.
std::string Cell(const char* text) {
    std::string t = text ? text : "";
    if (t.find_first_of(",\"\r\n") == std::string::npos)
        return t;
    // Quotes are doubled inside a quoted cell: 5" pot, full becomes "5"" pot, full".
    std::string quoted = "\"";
    for (char c : t) {
        // Line breaks turn into spaces so that a row stays on one physical line.
        if (c == '\r' || c == '\n')
            c = ' ';
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

EconomySnapshot EconomySnapshot::Take() {
    EconomySnapshot s;
    if (game::CurrencyMgr::Exists()) {
        const game::CurrencyMgr& wallet = game::CurrencyMgr::Instance();
        s.gold = wallet.Gold();
        s.earned = wallet.ledger.Total(game::GoldLedger::Side::Earned);
        s.spent = wallet.ledger.Total(game::GoldLedger::Side::Spent);
    }
    if (game::GardenMgr::Exists()) {
        const game::GardenMgr& garden = game::GardenMgr::Instance();
        s.trees = garden.GardenLv();
        for (const game::cocoaControl* tree : garden.cocoaControls)
            if (tree)
                s.cocoa += tree->nowBoxNum;
    }
    CountFactory(s);
    CountMarket(s);
    CountCarried(s);
    s.workers = WorkersHired();
    return s;
}

Timeline::~Timeline() {
    if (file_)
        std::fclose(file_);
}

bool Timeline::Open(const std::string& path, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the timeline file " + path + ": " + std::strerror(errno);
        return false;
    }
    // Flushing the header at once brings out a write failure here, while the caller can still be
    // told why.
    if (std::fprintf(file_, "%s\n", Header) < 0 || std::fflush(file_) != 0) {
        // The reason is built before fclose, which may change errno.
        error = "cannot write the timeline file " + path + ": " + std::strerror(errno);
        std::fclose(file_);
        // Cleared so that the destructor does not close the file a second time and open() answers
        // false.
        file_ = nullptr;
        return false;
    }
    return true;
}

void Timeline::WriteRow(double time, const char* kind, const EconomySnapshot& s,
                        const char* event) {
    if (!file_)
        return;
    // The arguments follow the column order of Header; a column added to one has to be added to
    // the other. The casts match %lld whatever type int64_t is on the platform.
    const int written = std::fprintf(
        file_, "%.3f,%s,%d,%lld,%lld,%d,%d,%d,%d,%d,%d,%d,%d,%s\n", time, kind, s.gold,
        static_cast<long long>(s.earned), static_cast<long long>(s.spent), s.trees, s.lines,
        s.shelves, s.counters, s.workers, s.served, s.cocoa, s.chocolate, Cell(event).c_str());
    // Never set back to true, so one failed row marks the whole run, though later rows are still
    // tried.
    if (written < 0 || std::fflush(file_) != 0)
        good_ = false;
}

void Timeline::AfterFrame(double playTime, const Autopilot* pilot) {
    if (!file_)
        return;
    // What the time away paid, once, in the frame it was paid.
    if (!awaySeen_ && game::AwayMgr::Exists()) {
        // Set whether or not there is a credit, so the manager is asked just once.
        awaySeen_ = true;
        if (const auto& credit = game::AwayMgr::Instance().credit()) {
            const std::string event = "away " + std::to_string(credit->away) + " s, paid for " +
                                      std::to_string(credit->paid) +
                                      " s: " + std::to_string(credit->gold) + " gold";
            WriteRow(playTime, "away", EconomySnapshot::Take(), event.c_str());
        }
    }
    // The small tolerance absorbs rounding in summed frame times: 0.9999999999 still counts as
    // second 1. As nextSecond_ starts at 0, the first call writes the row for second 0.
    const bool secondDue = playTime + 1e-9 >= static_cast<double>(nextSecond_);
    const size_t milestones = pilot ? pilot->pilot().milestoneCount() : 0;
    // Leaves before the snapshot, which searches the scene, when no row is due.
    if (!secondDue && milestones == milestonesSeen_)
        return;
    const EconomySnapshot s = EconomySnapshot::Take();
    if (secondDue) {
        // Stamped with the second that was due, not the frame's time. With nextSecond_ at 2 and
        // playTime at 3.4, the row says 2.000 and the next one due is 4.
        WriteRow(static_cast<double>(nextSecond_), "second", s, "");
        // A frame longer than a second still writes one row: the state is the same for all.
        nextSecond_ = static_cast<int64_t>(std::floor(playTime + 1e-9)) + 1;
    }
    for (; milestonesSeen_ < milestones; ++milestonesSeen_) {
        const auto& m = pilot->pilot().milestones()[milestonesSeen_];
        // The row carries the milestone's own time but the figures of this frame's snapshot,
        // shared with the second's row if there was one.
        WriteRow(m.time, "milestone", s, m.text.data());
    }
}

} // namespace app
