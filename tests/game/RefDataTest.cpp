/*
 * Checks the way from tab-separated text to typed shop rows: the text becomes a D2Table of named
 * cells, LoadByTable turns its rows into RefShop entries in cacheMap, and RefDataMgr does the same
 * from a file below the resource root. The loaders share static state (the singletons, cacheMap
 * and the current row's cells in lineValue), so the fixture resets it before and after each test.
 * Many checks compare log lines word for word, so a reworded message in the loader has to be
 * changed here as well.
 */
#include "game/core/RefData/D2TableMgr.h"
#include "game/core/RefData/RefDataMgr.h"
#include "game/core/RefData/RefShop.h"

#include "engine/assets/Resources.h"
#include "engine/log/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace game;
using engine::Log;

namespace {

// Keeps the order of logging within one level, so a test can compare a whole list of errors
// without the info lines of the load getting in between.
std::vector<std::string> TextsAt(const engine::LogCapture& log, Log::Level level) {
    std::vector<std::string> out;
    for (const auto& line : log.Lines())
        if (line.level == level)
            out.push_back(line.text);
    return out;
}

// A row type whose readers the tests call directly.
struct RefProbe : RefBase {
    // The tests put their one cell under this column name, so a read of "N" finds it and a read of
    // another name is a missing column.
    std::string GetFirstKeyName() const override { return "N"; }
    int Int(const std::string& k) const { return GetInt(k); }
    float Float(const std::string& k) const { return GetFloat(k); }
    bool Bool(const std::string& k) const { return GetBool(k); }
    std::string String(const std::string& k) const { return GetString(k); }
    UnLockType Enum(const std::string& k) const { return GetEnum<UnLockType>(k); }
};

struct RefDataTest : ::testing::Test {
    // Set before the constructor body calls SetRoot, so it still holds the root that the
    // destructor has to put back.
    std::filesystem::path previousRoot = engine::Resources::Root();
    // The test's name is part of the directory name, so two tests of one run never write to the
    // same shop.txt.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("refdata-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // One capture serves the whole test. Tests that loop over cases clear it before each one, or a
    // case would be judged by the lines of those before it.
    engine::LogCapture log;

    RefDataTest() {
        ResetAllSingletons();
        RefShop::cacheMap.clear();
        // An ofstream doesn't create directories, so refdata has to exist before WriteTable is
        // called.
        std::filesystem::create_directories(root / "refdata");
        engine::Resources::SetRoot(root);
    }
    // The old root goes back before the directory is removed, so Resources isn't left pointing at
    // a deleted one. The cell reader tests leave their last cell in lineValue, which is static and
    // would otherwise outlive the test.
    ~RefDataTest() override {
        engine::Resources::SetRoot(previousRoot);
        std::filesystem::remove_all(root);
        RefShop::cacheMap.clear();
        RefBase::lineValue.clear();
        ResetAllSingletons();
    }

    // Binary mode keeps the line ends exactly as the case gives them. The stream is a temporary,
    // so the file is closed and complete when the statement ends, and a second call replaces the
    // earlier text.
    void WriteTable(const std::string& name, const std::string& text) {
        std::ofstream(root / "refdata" / (name + ".txt"), std::ios::binary) << text;
    }
    static bool LoadShop(const std::string& text) {
        return D2TableMgr::LoadByTable<int, RefShop>(
            RefShop::cacheMap, D2TableMgr::LoadTableByText("shop", text, 2, 3));
    }
};

const std::string kHeader = "shop items\nItemId\tUnLockType\tParam\tDesc\n";

} // namespace

TEST_F(RefDataTest, TableTextBecomesRowsOfNamedCells) {
    struct Row {
        std::string key;
        int line;
        D2Line cells;
    };
    struct Case {
        const char* what;
        std::string text;
        std::vector<Row> rows;                // in table order
        std::vector<std::string> logged = {}; // warnings, then errors, in order
        // Not every logged line is a fault: a repeated key gives a warning and leaves this at 0,
        // while a short row, an empty line or a missing field line counts 1.
        int faults = 0;                       // what makes the table unsound
    };
    const Case cases[] = {
        {"a description and a field line hold no rows", "desc\nA\tB\n", {}},
        {"cells are trimmed, the key stays as written",
         "desc\nA\tB\n 7 \t x \n",
         {{" 7 ", 3, {{"A", "7"}, {"B", "x"}}}}},
        {"a short row gets empty cells and is a fault: the table may be cut short",
         "desc\nA\tB\tC\nk\tv\n",
         {{"k", 3, {{"A", "k"}, {"B", "v"}, {"C", ""}}}},
         {"t:3:4: the row has 2 of the table's 3 cells (cut short?); expected a cell for C"},
         1},
        {"cells past the last field are dropped", "desc\nA\nk\textra\n", {{"k", 3, {{"A", "k"}}}}},
        {"a one-field table takes one-cell rows",
         "desc\nA\nk\nm\n",
         {{"k", 3, {{"A", "k"}}}, {"m", 4, {{"A", "m"}}}}},
        {"a key-only row of a three-field table is an empty line",
         "desc\nA\tB\tC\nk\nm\t1\t2\n",
         {{"m", 4, {{"A", "m"}, {"B", "1"}, {"C", "2"}}}},
         {"这是一个空行,表:t , 行:3"},
         1},
        {"empty lines are not counted, blank lines are",
         "desc\n\nA\tB\n  \t \nk\tv\n",
         {{"k", 4, {{"A", "k"}, {"B", "v"}}}}},
        {"carriage returns are trimmed away",
         "desc\r\nA\tB\r\nk\tv\r\n",
         {{"k", 3, {{"A", "k"}, {"B", "v"}}}}},
        {"rows without a field line stop the table",
         "desc\n \t \nk\tv\n",
         {},
         {"ParseTable fieldCnt null(fieldLine: 2), name: t"},
         1},
        {"an emptied table is a fault",
         " \n",
         {},
         {"t: the table is empty; expected a description line, a line of field names and one "
          "line per row"},
         1},
        {"a repeated key: the later row wins in the first one's place",
         "desc\nA\tB\nk\t1\nm\t2\nk\t3\n",
         {{"k", 5, {{"A", "k"}, {"B", "3"}}}, {"m", 4, {{"A", "m"}, {"B", "2"}}}},
         {"ParseTable duplicate key k at line 5, name: t, the later row replaces the earlier one"}},
    };
    for (const Case& c : cases) {
        log.Clear();
        const D2Table table = D2TableMgr::LoadTableByText("t", c.text, 2, 3);
        std::vector<std::string> keys, expectedKeys;
        for (const D2Row& row : table)
            keys.push_back(row.key);
        for (const Row& row : c.rows) {
            expectedKeys.push_back(row.key);
            const D2Row* got = table.Find(row.key);
            // Has to be an ASSERT, since the pointer is dereferenced right below. A failure here
            // also ends the cases that follow.
            ASSERT_NE(got, nullptr) << c.what << ": " << row.key;
            EXPECT_EQ(got->line, row.line) << c.what;
            EXPECT_EQ(got->cells, row.cells) << c.what;
        }
        // Find alone would miss surplus rows and a wrong order. For the repeated key the list must
        // be k, m: the later row takes over the earlier one's place instead of moving to the end.
        EXPECT_EQ(keys, expectedKeys) << c.what;
        // Warnings are put before errors whatever order they were logged in, so a case has to list
        // them that way.
        std::vector<std::string> logged = TextsAt(log, Log::Level::Warning);
        for (const auto& e : TextsAt(log, Log::Level::Error))
            logged.push_back(e);
        EXPECT_EQ(logged, c.logged) << c.what;
        EXPECT_EQ(table.faults, c.faults) << c.what;
    }
}

TEST_F(RefDataTest, NoAssetGivesAnEmptyTable) {
    EXPECT_TRUE(D2TableMgr::LoadTable(nullptr, 2, 3).empty());
    // The same call with a real asset, which shows that the empty result above comes from the null
    // pointer. Of the three lines only the last is a row, hence a size of 1.
    const engine::TextAsset asset{"x", "desc\nA\tB\nk\tv\n", "x.txt"};
    EXPECT_EQ(D2TableMgr::LoadTable(&asset, 2, 3).size(), 1u);
}

TEST_F(RefDataTest, CellReadersParseStrictlyAndRefuseWhatDoesNotParse) {
    // None: the cell does not parse as that kind, which fails the row with a line naming the
    // column and what was expected.
    struct Case {
        std::string cell;
        std::optional<int> asInt;
        std::optional<float> asFloat;
        std::optional<bool> asBool;
    };
    // The cases sit at the limits. 2147483647 is still an int, while 2147483648 reads only as a
    // float, and 1e40 is beyond even a float's range of about 3.4e38. An int has to be written
    // plainly, so 1e3 is refused although it is a whole number. Empty and blank cells aren't
    // errors but read as 0 or false, and a bool is spelled out: "1" doesn't count as true.
    const Case cases[] = {
        {"7", 7, 7.0f, {}},
        {" 7 ", 7, 7.0f, {}},
        {"", 0, 0.0f, false},
        {"  ", 0, 0.0f, false},
        {"-3", -3, -3.0f, {}},
        {"+4", 4, 4.0f, {}},
        {"7x", {}, {}, {}},
        {"abc", {}, {}, {}},
        {"1.5", {}, 1.5f, {}},
        {"-0.25", {}, -0.25f, {}},
        {"1e3", {}, 1000.0f, {}},
        {"2147483647", 2147483647, 2147483647.0f, {}},
        {"2147483648", {}, 2147483648.0f, {}},
        {"99999999999999999999", {}, 1e20f, {}},
        {"-2147483648", -2147483648, -2147483648.0f, {}},
        {"1e40", {}, {}, {}},
        {"nan", {}, {}, {}},
        {"inf", {}, {}, {}},
        {"0x10", {}, {}, {}},
        {"1,000", {}, {}, {}},
        {"true", {}, {}, true},
        {"False", {}, {}, false},
        {"TRUE", {}, {}, true},
        {"1", 1, 1.0f, {}},
        {"yes", {}, {}, {}},
    };
    RefProbe probe;
    probe.line = 5;
    for (const Case& c : cases) {
        // The readers take their cells from this static map and not from the row object, so it has
        // to be filled before each read.
        RefBase::lineValue = {{"N", c.cell}};
        // Generic, because the optional holds an int, a float or a bool in turn. A cell that
        // parses must also leave the log empty, and one that doesn't must both throw and log
        // exactly one error.
        const auto check = [&](auto read, auto expected, const char* kind) {
            log.Clear();
            if (expected) {
                EXPECT_EQ(read(), *expected) << kind << " \"" << c.cell << '"';
                EXPECT_TRUE(log.Lines().empty()) << kind << " \"" << c.cell << '"';
                return;
            }
            EXPECT_THROW(read(), RefRowError) << kind << " \"" << c.cell << '"';
            const auto errors = TextsAt(log, Log::Level::Error);
            // Inside the lambda a failed ASSERT leaves only the lambda, so it guards errors[0]
            // below while the other kinds are still checked.
            ASSERT_EQ(errors.size(), 1u) << kind << " \"" << c.cell << '"';
            // Searching backwards from position 0 can match only there, which makes this a test
            // for how the line starts.
            EXPECT_EQ(errors[0].rfind("RefProbe line 5: N: expected ", 0), 0u) << errors[0];
            EXPECT_NE(errors[0].find("found \"" + c.cell + "\""), std::string::npos) << errors[0];
        };
        check([&] { return probe.Int("N"); }, c.asInt, "int");
        check([&] { return probe.Float("N"); }, c.asFloat, "float");
        check([&] { return probe.Bool("N"); }, c.asBool, "bool");
        // Strings come back as they stand, so " 7 " keeps its blanks here. In a loaded table the
        // parser has already trimmed them.
        EXPECT_EQ(probe.String("N"), c.cell);
    }
}

TEST_F(RefDataTest, EnumCellIsReadByExactName) {
    RefProbe probe;
    probe.line = 4;
    // An empty cell counts as None, in line with the number readers, which take it as 0.
    const std::pair<std::string, UnLockType> good[] = {{"None", UnLockType::None},
                                                       {"Gold", UnLockType::Gold},
                                                       {"Task", UnLockType::Task},
                                                       {"", UnLockType::None}};
    for (const auto& [cell, value] : good) {
        RefBase::lineValue = {{"N", cell}};
        EXPECT_EQ(probe.Enum("N"), value) << cell;
    }
    // Neither a different capital nor a number stands in for a name, and an unknown name doesn't
    // fall back to None.
    for (const std::string cell : {"gold", "1", "Diamond"}) {
        RefBase::lineValue = {{"N", cell}};
        try {
            probe.Enum("N");
            // Reached only when Enum returns. The try block takes the place of EXPECT_THROW
            // because the exception's text is compared too.
            ADD_FAILURE() << cell << " should fail the row";
        } catch (const RefRowError& e) {
            EXPECT_EQ(std::string(e.what()), "表\"RefProbe\"：第4行第N列数据填写错误: " + cell);
        }
    }
}

// A missing column is treated more mildly than a cell that doesn't parse: each reader logs an
// error and returns its zero value without throwing, so the row still loads.
TEST_F(RefDataTest, MissingColumnIsReportedAndReadsAsZero) {
    RefProbe probe;
    probe.line = 5;
    RefBase::lineValue = {{"N", "1"}};
    const std::string error = "表\"RefProbe\"：第5行第Missing列数据填写错误: ";
    EXPECT_EQ(probe.Int("Missing"), 0);
    EXPECT_EQ(probe.Float("Missing"), 0.0f);
    EXPECT_FALSE(probe.Bool("Missing"));
    EXPECT_EQ(probe.String("Missing"), "");
    EXPECT_EQ(probe.Enum("Missing"), UnLockType::None);
    // Five reads give five equal lines. The readers don't hold back repeats, and nothing follows
    // the colon because there is no cell to quote.
    EXPECT_EQ(TextsAt(log, Log::Level::Error), std::vector<std::string>(5, error));
}

TEST_F(RefDataTest, BadRowsAreReportedAndTheOthersLoad) {
    EXPECT_FALSE(LoadShop(kHeader + "1\tGold\t200\tapron\n"
                                    "2\tDiamond\t5\tnot a way to unlock\n"
                                    " 7 \tTask\t 3 \that\n"
                                    "9\t\t\t\n"))
        << "a table with a bad row is not sound";
    ASSERT_EQ(RefShop::cacheMap.size(), 3u);
    const RefShop& apron = RefShop::cacheMap.at(1);
    EXPECT_EQ(apron.UnLockType, UnLockType::Gold);
    EXPECT_EQ(apron.Param, 200);
    EXPECT_EQ(apron.Desc, "apron");
    EXPECT_EQ(apron.line, 3);
    // The table keeps this row's key as " 7 ", blanks included, yet it is stored under the number
    // 7.
    const RefShop& hat = RefShop::cacheMap.at(7);
    EXPECT_EQ(hat.ItemId, 7);
    EXPECT_EQ(hat.Param, 3);
    EXPECT_EQ(hat.UnLockType, UnLockType::Task);
    EXPECT_EQ(RefShop::cacheMap.at(9).UnLockType, UnLockType::None);
    EXPECT_FALSE(RefShop::cacheMap.count(2));

    // One bad cell gives three errors, each counting in its own way. 4:3 is line and character, as
    // D is the third character after "2" and a tab. The next names line and column name, and the
    // last calls it row 2, counted from the first data row.
    EXPECT_EQ(TextsAt(log, Log::Level::Error),
              (std::vector<std::string>{
                  "shop:4:3: UnLockType: expected one of None, Gold, Task, found \"Diamond\"",
                  "表\"RefShop\"：第4行第UnLockType列数据填写错误: Diamond",
                  "shop表第2行解析错误 字段填写错误或是枚举不存在或是存在空行"}));
    // The count is of the rows in the table, here 4, and not of the 3 that were loaded.
    EXPECT_TRUE(log.Contains("LoadTable:<shop> end !!! cnt:4"));
    EXPECT_TRUE(RefBase::lineValue.empty()) << "a failed row's cells must not linger";
}

// LoadTableByText finds no fault in a text that ends after its field line, so it is up to
// LoadByTable to refuse a table without rows.
TEST_F(RefDataTest, TableWithoutRowsReportsACountOfZeroAndIsNotSound) {
    EXPECT_FALSE(LoadShop(kHeader));
    EXPECT_TRUE(RefShop::cacheMap.empty());
    EXPECT_TRUE(log.Contains("LoadTable:<shop> end !!! cnt:0"));
    EXPECT_TRUE(log.Contains("shop: the table has no rows; expected a description line, a line "
                             "of field names and one line per row"));
}

TEST_F(RefDataTest, ColumnMissingFromTheTableIsReportedPerRowAndOnceWhereTheFieldsStand) {
    // Each row has three cells for three fields, so no row is short. The load fails only because
    // RefShop reads a column that isn't there.
    EXPECT_FALSE(LoadShop("shop items\nItemId\tUnLockType\tDesc\n1\tGold\tapron\n2\tNone\that\n"));
    ASSERT_EQ(RefShop::cacheMap.size(), 2u);
    EXPECT_EQ(RefShop::cacheMap.at(1).Param, 0);
    EXPECT_EQ(RefShop::cacheMap.at(2).Desc, "hat");
    // Once for the table, where its field names stand, naming them: the line a player sees.
    EXPECT_EQ(TextsAt(log, Log::Level::Error),
              (std::vector<std::string>{
                  "表\"RefShop\"：第3行第Param列数据填写错误: ",
                  "shop:2: the table has no column \"Param\"; its columns are ItemId, UnLockType, "
                  "Desc",
                  "表\"RefShop\"：第4行第Param列数据填写错误: "}));
}

TEST_F(RefDataTest, KeysThatReadAsTheSameIdKeepTheLaterRowWithAWarning) {
    // As text "7" and "07" differ, so the table keeps both rows. They meet only once the key is
    // read as an int, and that is why this warning comes from LoadTable and not from ParseTable.
    LoadShop(kHeader + "7\tGold\t1\tfirst\n07\tGold\t2\tsecond\n");
    ASSERT_EQ(RefShop::cacheMap.size(), 1u);
    EXPECT_EQ(RefShop::cacheMap.at(7).Desc, "second");
    EXPECT_EQ(
        TextsAt(log, Log::Level::Warning),
        std::vector<std::string>{
            "LoadTable:<shop> duplicate key 07 at line 4, the later row replaces the earlier one"});
}

TEST_F(RefDataTest, InitBasicLoadsTheShopTable) {
    WriteTable("shop", kHeader + "1\tNone\t0\tapron\n4\tTask\t1\twhisk\n");
    EXPECT_TRUE(RefDataMgr::Instance().InitBasic());
    // Back at 0 once the awaited table has arrived. When the file is missing it stays at 1, as the
    // next test shows.
    EXPECT_EQ(RefDataMgr::pendings, 0);
    // The whole list of info lines is compared, so loading a further table in InitBasic, or
    // logging more there, breaks this check.
    EXPECT_EQ(
        TextsAt(log, Log::Level::Info),
        (std::vector<std::string>{"LoadTable:<shop> start ...", "LoadTable:<shop> end !!! cnt:2"}));
    const RefShop* whisk = RefShop::GetRef(4);
    ASSERT_NE(whisk, nullptr);
    EXPECT_EQ(whisk->Desc, "whisk");
    EXPECT_EQ(whisk->UnLockType, UnLockType::Task);
    // Has to come before the lookup of 99, which logs an error itself and returns null.
    EXPECT_TRUE(TextsAt(log, Log::Level::Error).empty());

    EXPECT_EQ(RefShop::GetRef(99), nullptr);
    EXPECT_EQ(TextsAt(log, Log::Level::Error), std::vector<std::string>{"error RefShop key:99"});
}

TEST_F(RefDataTest, MissingShopTableLoadsNothingAndFailsTheLoad) {
    // No table was written, so the refdata directory is empty. The load still runs to its end
    // line, with a count of 0.
    EXPECT_FALSE(RefDataMgr::Instance().InitBasic());
    EXPECT_TRUE(RefShop::cacheMap.empty());
    EXPECT_EQ(RefDataMgr::pendings, 1) << "the table never arrived";
    EXPECT_TRUE(log.Contains("Failed Load_RefData from refdata/shop"));
    EXPECT_TRUE(log.Contains("LoadTable:<shop> end !!! cnt:0"));
}

TEST_F(RefDataTest, ShippedShopTableLoadsCleanly) {
    // Moves the root to the real assets for this test. The destructor deletes only the temporary
    // directory, so the assets stay as they are.
    engine::Resources::SetRoot(BEANTOBAR_ASSET_DIR);
    RefDataMgr::Instance().InitBasic();
    EXPECT_TRUE(TextsAt(log, Log::Level::Error).empty());
    EXPECT_TRUE(TextsAt(log, Log::Level::Warning).empty());
    // Without this an empty map would skip the loop below and the test would pass with nothing
    // checked.
    ASSERT_FALSE(RefShop::cacheMap.empty());
    for (const auto& [id, item] : RefShop::cacheMap) {
        EXPECT_EQ(item.ItemId, id);
        EXPECT_FALSE(item.Desc.empty()) << id;
        // Param is checked as a price only where the item is unlocked with gold.
        if (item.UnLockType == UnLockType::Gold) {
            EXPECT_GT(item.Param, 0) << "price of " << id;
        }
    }
}

// A damaged shop table stops the load with one line naming the file as it stands on disk, the
// line and column, and what was expected there.
TEST_F(RefDataTest, DamagedShopTableFailsTheLoadNamingFileLineAndColumn) {
    const std::string rows = "1\tNone\t0\tapron\n2\tGold\t200\tboots\n";
    struct Case {
        const char* what;
        std::string text;
        std::string named; // the reported position and reason, after the file
    };
    // The column is where the bad cell starts or, for a cut, one past the last character: "3, tab,
    // Gold, tab, 12" has 9 characters, hence 5:10. A cut inside the last cell leaves a row with
    // all its four cells, so only the missing line feed gives it away.
    const Case cases[] = {
        {"a word for a number", kHeader + "1\tNone\tabc\tapron\n",
         ":3:8: Param: expected a whole number from -2147483648 to 2147483647, found \"abc\""},
        {"a number beyond 32 bits", kHeader + "1\tGold\t99999999999999999999\tapron\n",
         ":3:8: Param: expected a whole number from -2147483648 to 2147483647, found "
         "\"99999999999999999999\""},
        {"an emptied file", "", ": the table is empty"},
        {"cut inside a row", kHeader + rows + "3\tGold\t12",
         ":5:10: the row has 3 of the table's 4 cells (cut short?); expected a cell for Desc"},
        {"cut after the field line", kHeader, ": the table has no rows"},
        {"cut inside the field line", "shop items\nItemId\tUnLo",
         ":2:12: the last line has no line feed, so the file may be cut short"},
        {"cut inside the last cell", kHeader + "1\tNone\t0\tapr",
         ":3:13: the last line has no line feed, so the file may be cut short"},
    };
    for (const Case& c : cases) {
        log.Clear();
        // Overwrites the previous case's file. The rows in cacheMap aren't cleared between cases,
        // so only the result and the log are judged.
        WriteTable("shop", c.text);
        EXPECT_FALSE(RefDataMgr::Instance().InitBasic()) << c.what;
        const std::string file = (root / "refdata" / "shop.txt").string();
        bool named = false;
        // Further errors may be logged as well. It is enough that one line starts with the full
        // path followed by the position and reason.
        for (const auto& e : TextsAt(log, Log::Level::Error))
            named = named || e.rfind(file + c.named, 0) == 0;
        EXPECT_TRUE(named) << c.what << "\n" << ::testing::PrintToString(log.Texts());
    }
}
