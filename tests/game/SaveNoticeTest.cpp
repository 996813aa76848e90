// A store found damaged at start-up is repaired from its backup, and the player is told once, on
// the HUD, what was restored and from when.
#include "support/Session.h"
#include "support/StoreFiles.h"
#include "support/TempDir.h"

#include "game/core/LocalSave.h"
#include "game/currency/CurrencyMgr.h"
#include "game/ui/BattleWindow.h"

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <thread>

using testing_support::kFrame;
using testing_support::StartSession;

namespace fs = std::filesystem;

namespace {

struct SaveNoticeTest : ::testing::Test {
    testing_support::TempDir dir;
    fs::path save = dir / "prefs.sqlite3";

    // A game that has bought its first tree and closed cleanly: its backup holds the same.
    void Played() {
        // The store lives in this local, so it is closed when the function returns, before a test
        // damages the file or a session opens it.
        auto opened = engine::PrefStore::Open(save);
        ASSERT_TRUE(opened) << opened.error;
        opened.store->SetInt("Gold", 45);
        opened.store->SetInt("GARDENLV", 1);
        opened.store->SetInt("LOCKMONEY", 50);
    }

    // The notice's text while it shows, or empty.
    static std::string NoticeText() {
        game::BattleWindow* hud = game::BattleWindow::Instance();
        // A missing HUD, a missing notice and a hidden one all count as no notice.
        if (!hud || !hud->saveNotice || !hud->saveNotice->activeInHierarchy())
            return {};
        const engine::GameObject* txt = hud->saveNotice->Find("txt");
        const auto* text = txt ? txt->GetComponent<engine::Text>() : nullptr;
        // A notice that shows but has no text component gives "?", so it cannot pass for a hidden
        // one.
        return text ? text->text : "?";
    }
};

// The disk as a full one looks to the game while this lives: no file of this process may grow by a
// byte. A write fails with EFBIG (the signal that would stop the process is ignored meanwhile),
// so every commit of the store fails, and works again once this is gone.
class FullDisk {
public:
    FullDisk() : ignored_(signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &was_);
        const rlimit full{0, was_.rlim_max};
        ok_ = setrlimit(RLIMIT_FSIZE, &full) == 0;
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &was_);
        signal(SIGXFSZ, ignored_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool ok() const { return ok_; }

private:
    void (*ignored_)(int);
    rlimit was_{};
    bool ok_ = false;
};

// Runs frames until `done`, in real time too: the store's writer tries a failed commit again
// after a pause measured by the clock, not by frames.
template <class Pred> bool PlayUntil(app::GameSession& session, Pred done) {
    for (int frame = 0; frame < 300; ++frame) {
        session.Step(kFrame);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// A disk that fills up during play does not stop the game, but everything played from then on
// is lost if the game closes before saving works again: the HUD says so for as long as it lasts,
// and once when it is over.
TEST_F(SaveNoticeTest, SavingThatStopsIsShownWhileItLastsAndWhenItWorksAgain) {
    Played();
    auto session = StartSession(save);
    ASSERT_NE(session, nullptr);
    session->Step(kFrame);
    ASSERT_TRUE(session->InPlay());
    ASSERT_TRUE(session->store().Commit());
    ASSERT_EQ(NoticeText(), "");
    {
        FullDisk full;
        ASSERT_TRUE(full.ok());
        game::CurrencyMgr::Instance().SetGold(60);
        EXPECT_TRUE(PlayUntil(*session, [] { return !NoticeText().empty(); }))
            << "no notice while the store could not be written";
        EXPECT_NE(NoticeText().find("can't be saved"), std::string::npos) << NoticeText();
        for (int frame = 0; frame < 10 * 60; ++frame)
            session->Step(kFrame);
        EXPECT_NE(NoticeText().find("can't be saved"), std::string::npos)
            << "the notice stays while saving fails: " << NoticeText();
        EXPECT_FALSE(session->store().Commit());
    }
    EXPECT_TRUE(PlayUntil(*session, [] { return NoticeText().find("again") != std::string::npos; }))
        << "still showing: " << NoticeText();
    for (int frame = 0; frame < 9 * 60; ++frame)
        session->Step(kFrame);
    EXPECT_EQ(NoticeText(), "") << "the all-clear goes after a few seconds";
    session.reset();

    auto reopened = engine::PrefStore::Open(save);
    ASSERT_TRUE(reopened) << reopened.error;
    EXPECT_EQ(reopened.store->GetInt("Gold"), 60) << "what was played meanwhile got saved";
}

TEST_F(SaveNoticeTest, DamagedSaveIsRestoredAndToldOnceOnTheHud) {
    struct Case {
        const char* what;
        void (*damage)(const fs::path& save);
        const char* told;
    };
    const Case cases[] = {
        {"file cut to one byte", [](const fs::path& f) { fs::resize_file(f, 1); },
         "Progress restored from"},
        {"store deleted", [](const fs::path& f) { fs::remove(f); }, "Progress restored from"},
        {"gold stored as a text",
         [](const fs::path& f) {
             engine::PrefStore::OpenOptions tool;
             tool.backups = false;
             auto opened = engine::PrefStore::Open(f, tool);
             opened.store->SetString("Gold", "45");
         },
         "It was restored from"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        Played();
        c.damage(save);

        auto session = StartSession(save);
        ASSERT_NE(session, nullptr) << c.what;
        session->Step(kFrame);
        ASSERT_TRUE(session->InPlay()) << c.what;
        EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 45) << c.what;
        EXPECT_NE(NoticeText().find(c.told), std::string::npos) << c.what << ": " << NoticeText();
        EXPECT_TRUE(game::LocalSave::TakeRestoreNotice().empty()) << c.what << ": told once";

        for (int frame = 0; frame < 9 * 60; ++frame)
            session->Step(kFrame);
        EXPECT_EQ(NoticeText(), "") << c.what << ": the notice goes after a few seconds";
    }
}

// The counterpart of the test above: the same save without damage must start silently and keep its
// gold.
TEST_F(SaveNoticeTest, SoundSaveShowsNoNotice) {
    Played();
    auto session = StartSession(save);
    ASSERT_NE(session, nullptr);
    session->Step(kFrame);
    EXPECT_EQ(NoticeText(), "");
    EXPECT_EQ(game::CurrencyMgr::Instance().Gold(), 45);
}

// A wallet damaged after the ledger moved on comes back with the ledger of the same backup, so
// that the opening balance plus everything earned minus everything spent is still the wallet.
TEST_F(SaveNoticeTest, DamagedWalletComesBackWithItsLedgerAndStillBalances) {
    struct Case {
        const char* what;
        void (*damage)(const fs::path& save);
    };
    const Case cases[] = {
        {"gold stored as a text",
         [](const fs::path& f) {
             engine::PrefStore::OpenOptions tool;
             tool.backups = false;
             engine::PrefStore::Open(f, tool).store->SetString("Gold", "145");
         }},
        {"gold's row deleted outside the game",
         [](const fs::path& f) {
             testing_support::RawExec(f, "DELETE FROM prefs WHERE key = 'Gold'");
         }},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        {
            auto opened = engine::PrefStore::Open(save);
            opened.store->SetInt("Gold", 45);
            opened.store->SetInt("ledger.opening", 50);
            opened.store->SetInt("ledger.spent.cocoaControl", 5);
        }
        {
            engine::PrefStore::OpenOptions tool;
            tool.backups = false;
            auto opened = engine::PrefStore::Open(save, tool);
            opened.store->SetInt("Gold", 145);
            opened.store->SetInt("ledger.earned.counter0", 100);
        }
        c.damage(save);

        auto session = StartSession(save);
        ASSERT_NE(session, nullptr) << c.what;
        session->Step(kFrame);
        ASSERT_TRUE(session->InPlay()) << c.what;
        const auto& wallet = game::CurrencyMgr::Instance();
        EXPECT_EQ(wallet.Gold(), 45) << c.what;
        EXPECT_EQ(wallet.ledger.Expected(), wallet.Gold()) << c.what << ": the ledger balances";
        EXPECT_NE(NoticeText().find("It was restored from"), std::string::npos) << c.what;
    }
}
