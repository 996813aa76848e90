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

#include <filesystem>

using testing_support::kFrame;
using testing_support::StartSession;

namespace fs = std::filesystem;

namespace {

struct SaveNoticeTest : ::testing::Test {
    testing_support::TempDir dir;
    fs::path save = dir / "prefs.sqlite3";

    // A game that has bought its first tree and closed cleanly: its backup holds the same.
    void Played() {
        auto opened = engine::PrefStore::Open(save);
        ASSERT_TRUE(opened) << opened.error;
        opened.store->SetInt("Gold", 45);
        opened.store->SetInt("GARDENLV", 1);
        opened.store->SetInt("LOCKMONEY", 50);
    }

    // The notice's text while it shows, or empty.
    static std::string NoticeText() {
        game::BattleWindow* hud = game::BattleWindow::Instance();
        if (!hud || !hud->saveNotice || !hud->saveNotice->activeInHierarchy())
            return {};
        const engine::GameObject* txt = hud->saveNotice->Find("txt");
        const auto* text = txt ? txt->GetComponent<engine::Text>() : nullptr;
        return text ? text->text : "?";
    }
};

} // namespace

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
