#include "game/core/LocalSave.h"

#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

using game::LocalSave;

namespace {

enum class Station { Roaster, Disintegrator };

// No test calls this directly. It has to stay in Station's namespace, where argument-dependent
// lookup can find it for a Station argument. Any value other than Roaster yields "Disintegrator",
// so a third station needs a branch of its own.
std::string_view KeyName(Station s) {
    return s == Station::Roaster ? "Roaster" : "Disintegrator";
}

// The fixture owns the store and LocalSave is given a bare pointer to it. TearDown clears that
// pointer before the member is destroyed, and gtest builds a new fixture for each test, so no
// entry carries over.
struct LocalSaveTest : ::testing::Test {
    std::unique_ptr<engine::PrefStore> store = engine::PrefStore::InMemory();
    void SetUp() override { LocalSave::SetStore(store.get()); }
    void TearDown() override { LocalSave::SetStore(nullptr); }
};

struct BoolCase {
    const char* name;
    std::optional<engine::PrefValue> stored; // none: the key is absent
    bool defaultValue;
    bool expected;
};

// Test names in the listing show the case, not its bytes.
void PrintTo(const BoolCase& c, std::ostream* os) {
    *os << c.name;
}

class LocalSaveBoolTest : public LocalSaveTest, public ::testing::WithParamInterface<BoolCase> {};

} // namespace

// The value is written through the store, not with SetBool, because SetBool has no way to produce
// a 2, a text or a float.
TEST_P(LocalSaveBoolTest, OnlyAStoredOneReadsAsTrue) {
    const BoolCase& c = GetParam();
    // Absent and 0 are different cases: with a default of true, an absent key reads true and a
    // stored 0 reads false.
    if (c.stored)
        store->Set("ISLOCK1", *c.stored);
    EXPECT_EQ(LocalSave::GetBool("ISLOCK1", c.defaultValue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LocalSaveBoolTest,
    ::testing::Values(BoolCase{"AbsentTrue", std::nullopt, true, true},
                      BoolCase{"AbsentFalse", std::nullopt, false, false},
                      BoolCase{"One", engine::PrefValue(1), false, true},
                      BoolCase{"ZeroOverDefaultTrue", engine::PrefValue(0), true, false},
                      BoolCase{"Two", engine::PrefValue(2), true, false},
                      BoolCase{"MinusOne", engine::PrefValue(-1), true, false},
                      // another kind reads as absent, so the default decides
                      BoolCase{"TextOne", engine::PrefValue(std::string("1")), false, false},
                      BoolCase{"FloatOne", engine::PrefValue(1.0f), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalSaveTest, BooleansAreStoredAsOneAndZero) {
    LocalSave::SetBool("ENDNOW", true);
    LocalSave::SetBool("ISLOCK2", false);
    EXPECT_EQ(store->Kind("ENDNOW"), engine::PrefKind::Int);
    // The fallback of -1 is neither of the two legal values, so a key that was never written fails
    // here.
    EXPECT_EQ(store->GetInt("ENDNOW", -1), 1);
    EXPECT_EQ(store->GetInt("ISLOCK2", -1), 0);
}

TEST_F(LocalSaveTest, EmptyStoreReadsAsTheDefaultsTheCallerPasses) {
    EXPECT_EQ(LocalSave::GetInt("Gold", 50), 50);
    EXPECT_EQ(LocalSave::GetInt("FACTORYLV", -1), -1);
    EXPECT_EQ(LocalSave::GetFloat("Volume", 0.75f), 0.75f);
    EXPECT_EQ(LocalSave::GetString("Name", "巧克力"), "巧克力");
    // Gold was read above with a default of 50; that read must not have created the entry.
    EXPECT_FALSE(LocalSave::HasKey("Gold"));
}

TEST_F(LocalSaveTest, NumberedKeysAreSeparateEntries) {
    EXPECT_EQ(LocalSave::NumberedKey("ISLOCK", 3), "ISLOCK3");
    EXPECT_EQ(LocalSave::NumberedKey("COUNTERMPLOYLV", 0), "COUNTERMPLOYLV0");
    EXPECT_EQ(LocalSave::NumberedKey("FARMEREMPLOYLV", 10), "FARMEREMPLOYLV10");
    LocalSave::SetBool(LocalSave::NumberedKey("ISLOCK", 1), false);
    LocalSave::SetInt(LocalSave::NumberedKey("FARMEREMPLOYLV", 1), 4);
    EXPECT_FALSE(LocalSave::GetBool("ISLOCK1", true));
    EXPECT_TRUE(LocalSave::GetBool("ISLOCK2", true));
    EXPECT_EQ(LocalSave::GetInt("FARMEREMPLOYLV1", 0), 4);
    // Slot 1 holds 4 and slot 11 was never written. A lookup by prefix would find 4 here instead
    // of the default 0.
    EXPECT_EQ(LocalSave::GetInt("FARMEREMPLOYLV11", 0), 0);
}

TEST_F(LocalSaveTest, EnumerationKeyIsItsName) {
    LocalSave::SetInt(Station::Roaster, 3);
    EXPECT_EQ(LocalSave::GetInt("Roaster", 0), 3);
    EXPECT_EQ(LocalSave::GetInt(Station::Roaster, 0), 3);
    EXPECT_EQ(LocalSave::GetInt(Station::Disintegrator, 7), 7);
}

TEST_F(LocalSaveTest, WritesGoToTheCurrentStoreAndAreReadAtOnce) {
    LocalSave::SetInt("Gold", 45);
    LocalSave::SetFloat("Speed", 1.5f);
    // A key holds one value of one kind. The text displaces the 45, so the later integer read
    // gives its default of 50.
    LocalSave::SetString("Gold", "text now");
    EXPECT_EQ(LocalSave::GetString("Gold", ""), "text now");
    EXPECT_EQ(LocalSave::GetInt("Gold", 50), 50) << "the int was replaced by the text";
    EXPECT_EQ(store->GetFloat("Speed"), 1.5f);
    LocalSave::DeleteAll();
    EXPECT_EQ(store->size(), 0u);
}

TEST_F(LocalSaveTest, WithoutAStoreProgressIsKeptForTheRunWithOneWarning) {
    // Detaches the store that SetUp installed. The fixture still owns it, which lets the last
    // check show that nothing was written there.
    LocalSave::SetStore(nullptr);
    engine::LogCapture log;
    LocalSave::SetInt("Gold", 12);
    LocalSave::SetBool("ENDNOW", true);
    EXPECT_EQ(LocalSave::GetInt("Gold", 50), 12);
    EXPECT_TRUE(LocalSave::GetBool("ENDNOW", false));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_FALSE(store->HasKey("Gold"));
}

namespace {
// Looks for a substring, so callers pass the key with its quotation marks; otherwise a short key
// such as LV would also match inside a longer one. Lines of other levels are ignored.
bool Mentions(const engine::LogCapture& log, const std::string& key) {
    for (const auto& line : log.Lines())
        if (line.level == engine::Log::Level::Warning && line.text.find(key) != std::string::npos)
            return true;
    return false;
}
} // namespace

// The two reads mend differently. An owed amount outside 0 to 50 becomes the full 50, because
// pulling -5 up to 0 would count the purchase as paid. A level goes to the nearer bound: 9 becomes
// 4 and -1 becomes 0.
TEST_F(LocalSaveTest, StoredAmountsOutOfRangeNeverMakeAPurchaseCheaper) {
    struct Case {
        const char* what;
        std::optional<int> stored; // none: the key is absent
        int expected;
        bool warns;
    };
    // An owed amount on a purchase of 50.
    const Case owed[] = {
        {"absent", std::nullopt, 50, false},
        {"part paid", 20, 20, false},
        {"paid up", 0, 0, false},
        {"negative", -5, 50, true},
        {"above the price", 51, 50, true},
    };
    for (const Case& c : owed) {
        // Without this the absent case, or any reordering of the table, could see the value of the
        // case before.
        store->DeleteAll();
        if (c.stored)
            LocalSave::SetInt("OWED", *c.stored);
        engine::LogCapture log;
        EXPECT_EQ(LocalSave::GetOwed("OWED", 50), c.expected) << c.what;
        EXPECT_EQ(Mentions(log, "\"OWED\""), c.warns) << c.what;
        // -99 occurs in no case, so it stands for an absent key on both sides of the comparison.
        EXPECT_EQ(LocalSave::GetInt("OWED", -99), c.stored.value_or(-99))
            << c.what << ": reading leaves the stored value as it is";
    }
    // A level between 0 and 4.
    const Case level[] = {
        {"absent", std::nullopt, 0, false},
        {"in range", 3, 3, false},
        {"below", -1, 0, true},
        {"above", 9, 4, true},
    };
    for (const Case& c : level) {
        store->DeleteAll();
        if (c.stored)
            LocalSave::SetInt("LV", *c.stored);
        engine::LogCapture log;
        EXPECT_EQ(LocalSave::GetLevel("LV", 0, 4, 0), c.expected) << c.what;
        EXPECT_EQ(Mentions(log, "\"LV\""), c.warns) << c.what;
    }
}

TEST_F(LocalSaveTest, TheKeysOfTheIndexAreKeptAsIntsAndOthersAsAnyKind) {
    struct Case {
        const char* key;
        std::optional<engine::PrefKind> expected;
    };
    const Case cases[] = {
        {"Gold", engine::PrefKind::Int},
        {"LOCKSELLERNUM", engine::PrefKind::Int},
        {"ISLOCK3", engine::PrefKind::Int},
        {"FARMEREMPLOYMONEY12", engine::PrefKind::Int},
        {"COUNTERMPLOYLV0", engine::PrefKind::Int},
        {"PLAYERCARRYCOCOA", engine::PrefKind::Int},
        {"DISPLAYCHOCOLATE5", engine::PrefKind::Int},
        {"SHELFCHOCOLATE1_5", engine::PrefKind::Int},
        {"SHELFCHOCOLATE12_10", engine::PrefKind::Int},
        {"settings.sound", engine::PrefKind::Int},
        {"settings.vibration", engine::PrefKind::Int},
        // The gold ledger's opening balance and its accounts' totals.
        {"ledger.opening", engine::PrefKind::Int},
        {"ledger.earned.counter0", engine::PrefKind::Int},
        {"ledger.spent.hire.seller", engine::PrefKind::Int},
        {"ledger.earned.", std::nullopt},
        {"ledger.spent", std::nullopt},
        {"ledger.other", std::nullopt},
        // Not keys of the index: no kind is expected of them.
        {"SHELFCHOCOLATE1", std::nullopt},
        {"SHELFCHOCOLATE1_", std::nullopt},
        {"SHELFCHOCOLATE_1", std::nullopt},
        {"SHELFCHOCOLATE1_01", std::nullopt},
        {"SHELFCHOCOLATE1_2_3", std::nullopt},
        {"gold", std::nullopt},
        {"ISLOCK", std::nullopt},
        {"ISLOCK01", std::nullopt},
        {"ISLOCK1x", std::nullopt},
        {"GoldX", std::nullopt},
        {"PlayerName", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalSave::ExpectedKind(c.key), c.expected) << c.key;
}

TEST_F(LocalSaveTest, NegativeBalanceIsWarnedAboutButNeverRaised) {
    LocalSave::SetInt("Gold", -7);
    engine::LogCapture log;
    EXPECT_EQ(LocalSave::GetBalance("Gold", 50), -7) << "raising it would hand out gold";
    EXPECT_TRUE(Mentions(log, "\"Gold\""));
    LocalSave::SetInt("Gold", 0);
    // A second capture is needed because the first already holds the warning for -7. Zero is the
    // boundary: it is returned as it is, not replaced by the default of 50, and logs nothing.
    engine::LogCapture quiet;
    EXPECT_EQ(LocalSave::GetBalance("Gold", 50), 0);
    EXPECT_TRUE(quiet.Lines().empty());
}

TEST_F(LocalSaveTest, ADamagedValueIsWarnedAboutOnceARunHoweverOftenItIsRead) {
    struct Step {
        const char* what;
        std::function<void()> read;
        const char* key;
        bool warns;
    };
    const auto level = [] { LocalSave::GetLevel("FACTORYLV", -1, 5, -1); };
    const Step steps[] = {
        {"first read", level, "FACTORYLV", true},
        {"read again, as the summary does", level, "FACTORYLV", false},
        {"another damaged key", [] { LocalSave::GetOwed("LOCKMONEY", 50); }, "LOCKMONEY", true},
        {"the first key once more", level, "FACTORYLV", false},
        {"a damaged balance", [] { LocalSave::GetBalance("Gold", 50); }, "Gold", true},
        {"the balance read again", [] { LocalSave::GetBalance("Gold", 50); }, "Gold", false},
        {"the first key damaged anew",
         [&] {
             LocalSave::SetInt("FACTORYLV", 12);
             level();
         },
         "FACTORYLV", true},
        {"a new run",
         [&] {
             LocalSave::SetStore(store.get());
             level();
         },
         "FACTORYLV", true},
    };
    LocalSave::SetInt("FACTORYLV", 9);
    LocalSave::SetInt("LOCKMONEY", -5);
    LocalSave::SetInt("Gold", -7);
    for (const Step& s : steps) {
        engine::LogCapture log;
        s.read();
        EXPECT_EQ(log.Lines().size(), s.warns ? 1u : 0u) << s.what;
        EXPECT_EQ(Mentions(log, std::string("\"") + s.key + "\""), s.warns) << s.what;
    }
}
