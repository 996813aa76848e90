// The program started back from time away: --away pays what the staffed business earns alone, the
// summary line and the timeline say so, and starting again at once pays nothing more.
#include "support/Process.h"
#include "support/StoreLedger.h"
#include "support/TempDir.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

namespace {

const std::string kBinary = BEANTOBAR_BINARY;

TEST(AwayRunTest, AwayPaysOnceSaysSoInTheSummaryAndTheTimelineAndTheLedgerBalances) {
    testing_support::TempDir dir;
    const std::string save = (dir / "prefs.sqlite3").string();
    // The prefs tool writes one pair per process, so the store already holds a staffed business
    // before the game first opens it. "FACTORYLV=1" splits at the '=' into the key FACTORYLV and
    // the value 1. Gold is set to 0 because a fresh store would start with 50.
    for (const char* pair :
         {"GARDENLV=1", "EMPLOYOBJ=1", "FACTORYLV=1", "ISLOCK1=0", "CHOCOLATENUM1=1", "COUNTERLV=1",
          "LOCKPORTERNUM=1", "LOCKSELLERNUM=1", "FARMEREMPLOYLV1=1", "PORTEREMPLOYLV1=1",
          "SELLEREMPLOYLV1=1", "Gold=0"}) {
        const std::string p = pair;
        const auto eq = p.find('=');
        ASSERT_EQ(testing_support::RunProcess(kBinary, {"prefs", "set", p.substr(0, eq), "int",
                                                        p.substr(eq + 1), "--save", save})
                      .exitCode,
                  0);
    }
    const std::string timeline = (dir / "timeline.csv").string();
    // Two frames are enough: the first is start-up and the second is play. --away stands in for an
    // hour of real absence.
    auto r = testing_support::RunProcess(kBinary, {"--headless", "--frames", "2", "--away", "3600",
                                                   "--save", save, "--timeline", timeline});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    // Both 3600s are fixed in the pattern, so the match also proves that the whole hour was paid.
    // The only part captured is the gold, which is compared below with the timeline and the
    // ledger.
    ASSERT_TRUE(std::regex_search(
        r.out, m, std::regex("; away 3600 s, paid for 3600 s: ([0-9]+) gold; store ")))
        << r.out;
    const int paid = std::stoi(m[1]);
    EXPECT_GT(paid, 0) << "one of each worker earns while away";
    std::ifstream csv(timeline);
    std::string text((std::istreambuf_iterator<char>(csv)), {});
    EXPECT_NE(text.find(",away,"), std::string::npos) << text;
    EXPECT_NE(text.find("away 3600 s, paid for 3600 s: " + std::to_string(paid) + " gold"),
              std::string::npos)
        << text;

    // Started again at once: the time away was paid and stored with the gold.
    r = testing_support::RunProcess(kBinary, {"--headless", "--frames", "2", "--save", save});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The summary also prints the store's path, so the temporary folder's own name must not
    // contain this word.
    EXPECT_EQ(r.out.find("away"), std::string::npos) << r.out;
    auto opened = engine::PrefStore::Open(save);
    ASSERT_TRUE(opened) << opened.error;
    // This is read after the second run, so equality with the first payment shows that nothing was
    // added. A missing entry reads as 0, which differs from any positive payment.
    EXPECT_EQ(opened.store->GetInt("ledger.earned.away", 0), paid);
    EXPECT_EQ(testing_support::LedgerBalance(*opened.store), opened.store->GetInt("Gold", -1));
}

} // namespace
