#include "app/headless/PlaySummary.h"

#include "app/headless/GameSession.h"

#include "game/boot/AwayMgr.h"
#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"
#include "game/harvest/GardenMgr.h"

#include <fmt/format.h>

#include <algorithm>
#include <ostream>

namespace app {

namespace {

// The factory's and the market's progress as the store keeps it: the lines unlocked
// ("FACTORYLV", -1 before the first), and the shelves bought of each kind ("CHOCOLATENUM" 1 to
// 5, -1 while a kind is closed; no kind holds more than 6).
int LinesUnlocked() {
    return std::max(0, game::LocalSave::GetLevel("FACTORYLV", -1, 5, -1));
}

int ShelvesBought() {
    int shelves = 0;
    for (int kind = 1; kind <= 5; ++kind)
        shelves += std::max(0, game::LocalSave::GetLevel(
                                   game::LocalSave::NumberedKey("CHOCOLATENUM", kind), -1, 6, -1));
    return shelves;
}

// What coming back paid, when it paid anything: "away 3600 s, paid for 3600 s: 2430 gold; ".
std::string AwayPart() {
    if (!game::AwayMgr::Exists())
        return {};
    const auto& credit = game::AwayMgr::Instance().credit();
    if (!credit)
        return {};
    return fmt::format("away {} s, paid for {} s: {} gold{}; ", credit->away, credit->paid,
                       credit->gold, credit->doubled ? " and as much again for an advert" : "");
}

} // namespace

std::string PlaySummary(GameSession& session, const std::filesystem::path& store) {
    const double played = session.PlayTime().value_or(0.0);
    const int64_t frames = session.engine().time().frameCount;
    return fmt::format("played {:.1f} s ({} frame{}): gold {}, trees {}, lines {}, shelves {}; "
                       "{}store {}",
                       played, frames, frames == 1 ? "" : "s", game::CurrencyMgr::Instance().Gold(),
                       game::GardenMgr::Instance().GardenLv(), LinesUnlocked(), ShelvesBought(),
                       AwayPart(), store.string());
}

bool SaveAndSummarise(GameSession& session, const std::filesystem::path& store, bool print,
                      std::ostream& out, std::ostream& err) {
    // The summary names the store only once everything played is on disk in it.
    if (!session.store().inMemory() && !session.store().Commit()) {
        err << "beantobar: the progress of this run could not be saved: "
            << session.store().commitError() << "\n";
        return false;
    }
    if (print)
        out << PlaySummary(session, store) << "\n";
    return true;
}

} // namespace app
