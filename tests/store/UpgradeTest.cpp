// A SQLite database from before the schema was versioned is brought up to
// date in place on open, keeping what it held.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

#include "server/Database.h"
#include "server/Schema.h"
#include "server/StateStore.h"
#include "tests/testkit/TestApp.h"

using namespace server;

// The old file is written through the plain sqlite3 API, so Database::Open is the first server
// code to touch it and must do the whole upgrade itself.
TEST(StoreUpgradeTest, AnUnversionedDatabaseIsUpgradedInPlaceKeepingItsRows)
{
    testkit::TempDir dir;
    const std::string path = dir.File("old.sqlite");
    {
        std::ifstream in(std::string(STORE_FIXTURES) + "/unversioned.sql");
        std::stringstream sql;
        sql << in.rdbuf();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(raw, sql.str().c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // Closed before Database::Open runs, so this connection holds no lock on the file while
        // its tables are changed.
        sqlite3_close(raw);
    }
    auto db = Database::Open(path);
    ASSERT_TRUE(db) << db.Error();
    // A fresh connection for each query, reading the first column of the first row; -1 stands for
    // no row, so it cannot pass for a count of 0.
    auto number = [&](const char* sql) {
        auto c = db.Value()->Connect();
        auto q = c.Prepare(sql);
        return q.Step() ? q.Int(0) : -1;
    };
    EXPECT_EQ(number("SELECT MAX(version) FROM schema_versions"), Schema::Latest());
    EXPECT_EQ(number("SELECT COUNT(*) FROM rewards"), 4) << "every reward kept";
    EXPECT_EQ(number("SELECT MIN(id) FROM rewards"), 11) << "with its row id as its key";
    EXPECT_EQ(number("SELECT COUNT(*) FROM rewards WHERE used = 0 AND grantkey IS NOT NULL"), 2)
        << "one unused credit per kind carries the kind's key";

    StateStore states(*db.Value());
    auto slot = states.LoadSlot(7, 31);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->title, "第一章");
    ReqSureShareInfo again;
    again.type = 5;
    again.chapterid = 101;
    again.branchid = 7;
    // The refused reward adds nothing, so exactly the two old credits remain: two UseReward calls
    // succeed and the third finds none.
    EXPECT_FALSE(states.AddReward(7, again)) << "an unused credit of the kind is already there";
    EXPECT_TRUE(states.UseReward(7, 5, 101, 7));
    EXPECT_TRUE(states.UseReward(7, 5, 101, 7)) << "the duplicate from the old race is still a credit";
    EXPECT_FALSE(states.UseReward(7, 5, 101, 7));

    SlotRow row;
    row.index = 2;
    EXPECT_GT(states.SaveSlot(7, row), 31) << "new rows continue after the old ones";
    // The right side runs before the assignment, so the first Database is still held while the
    // second opens the same file.
    db = Database::Open(path);
    ASSERT_TRUE(db) << "an upgraded database opens again: " << db.Error();
}
