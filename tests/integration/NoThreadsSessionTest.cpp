// The game on a platform without threads (a page in a browser): the store's writer, the template
// read-ahead and the navigation's tiles all work in the frame's own thread, and the game plays
// exactly as it does with them.
#include "support/NoThreads.h"
#include "support/Session.h"
#include "support/TempDir.h"
#include "support/TimeOfDay.h"

#include "app/headless/autopilot/Autopilot.h"

#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <variant>

namespace {

struct Played {
    nlohmann::json dump;
    std::string milestones;
    nlohmann::json onDisk; // the store as the next start-up finds it
};

// A fresh store played by the autopilot for a minute and a half, then closed.
Played PlayAMinuteAndAHalf(const std::filesystem::path& save) {
    Played p;
    std::ostringstream out;
    // Both games are saved at the same time of day.
    testing_support::FixedWallClock clock(1'800'000'000);
    {
        auto session = testing_support::StartSession(save);
        if (!session)
            return p;
        app::Autopilot pilot(out);
        for (int f = 0; f < 90 * 60; ++f) {
            if (const auto playTime = session->PlayTime())
                pilot.BeforeFrame(*playTime);
            session->Step(testing_support::kFrame);
        }
        p.dump = session->Dump();
        session->Finish();
    }
    p.milestones = out.str();
    auto reopened = engine::PrefStore::Open(save);
    EXPECT_TRUE(reopened) << reopened.error;
    if (reopened)
        for (const std::string& key : reopened.store->Keys())
            p.onDisk[key] = std::visit([](const auto& v) { return nlohmann::json(v); },
                                       *reopened.store->Find(key));
    return p;
}

TEST(NoThreadsSessionTest, AGamePlayedWithoutThreadsEndsAsOneWithThemAndSavesTheSame) {
    testing_support::TempDir tmp;
    const Played threaded = PlayAMinuteAndAHalf(tmp / "threaded.sqlite3");
    Played inlined;
    {
        testing_support::NoThreads noThreads;
        const int threads = testing_support::RunningThreads();
        inlined = PlayAMinuteAndAHalf(tmp / "inline.sqlite3");
        EXPECT_EQ(testing_support::RunningThreads(), threads);
    }
    ASSERT_NE(threaded.milestones.find("bought"), std::string::npos) << "the autopilot bought";
    EXPECT_EQ(inlined.milestones, threaded.milestones);
    EXPECT_EQ(inlined.dump, threaded.dump);
    EXPECT_FALSE(threaded.onDisk.empty());
    EXPECT_EQ(inlined.onDisk, threaded.onDisk);
}

} // namespace
