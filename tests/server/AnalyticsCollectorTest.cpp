// The analytics collector (60900): batches stored once, bad lines skipped,
// only for a logged-in reader, over the real storyserver and on the store.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "server/AnalyticsStore.h"
#include "tests/server/ApiClient.h"
#include "tests/server/ServerProcess.h"

using namespace servertest;

namespace {

const std::string kLine1 = R"({"ts":1766650000000,"uid":"7","event":"#chapter_duration","values":{"#cid":"4001","#time":"3725","#duration":"1小时2分钟5秒"},"ver":"1.0.0","channel":"steam"})";
const std::string kLine2 = R"({"ts":1766650001000,"uid":"7","event":"#main_p3","values":{},"ver":"1.0.0","channel":"steam"})";

// Read from the data part of an envelope by Reply::Data, which returns a default object when the
// data does not parse; both counts then read 0.
struct JAnalyticsBatch {
    int stored = 0;
    int skipped = 0;
    DS_JSON(stored, skipped)
};

// Gives each test a new database file with a store on top of it, and removes the file afterwards.
class AnalyticsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side off each other's file; the
        // remove clears a leftover from an earlier process with the same id.
        path = (std::filesystem::temp_directory_path() / ("analytics-" + std::to_string(::getpid()) + ".db")).string();
        std::filesystem::remove(path);
        auto opened = server::Database::Open(path);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // store. TearDown still runs, and its resets accept null pointers.
        ASSERT_TRUE(opened) << opened.Error();
        db = std::move(opened.Value());
        store = std::make_unique<server::AnalyticsStore>(*db);
    }
    void TearDown() override
    {
        // The store was built on *db, so it goes first, and the database is closed before its
        // files are deleted.
        store.reset();
        db.reset();
        // The empty suffix is the database file itself; the other two are the files SQLite keeps
        // beside it in write-ahead logging mode.
        for (auto suffix : { "", "-wal", "-shm" })
            std::filesystem::remove(path + suffix);
    }
    std::string path;
    std::unique_ptr<server::Database> db;
    std::unique_ptr<server::AnalyticsStore> store;
};

} // namespace

TEST_F(AnalyticsStoreTest, ABatchIsStoredOnceAndBadLinesAreSkipped)
{
    // Four lines, two of them good. The third is valid JSON but its event name lacks the leading
    // #, so it counts as skipped just like the line that is no JSON at all.
    std::string lines = kLine1 + "\n" + "not json\n" + R"({"ts":1,"event":"no hash"})" + "\n" + kLine2 + "\n";
    auto first = store->AddBatch(7, "20261225.jsonl:0", lines, 1000);
    EXPECT_EQ(first.stored, 2);
    EXPECT_EQ(first.skipped, 2);
    EXPECT_FALSE(first.duplicate);
    EXPECT_EQ(store->Count(7), 2);

    // The answer was lost and the client sends the same batch again.
    auto again = store->AddBatch(7, "20261225.jsonl:0", lines, 2000);
    EXPECT_TRUE(again.duplicate);
    EXPECT_EQ(store->Count(7), 2);
    // The same name from another reader is another batch.
    EXPECT_EQ(store->AddBatch(8, "20261225.jsonl:0", kLine2, 3000).stored, 1);
    // Reader 8's line went into its own count; reader 7 still has 2.
    EXPECT_EQ(store->Count(7), 2);
}

TEST(AnalyticsEventTest, OnlyEventsOfSensibleSizeAreAccepted)
{
    struct Case {
        const char* name;
        server::AnalyticsEvent e;
        bool ok;
    };
    server::AnalyticsEvent good;
    good.event = "#ad_start";
    good.values = { { "#ad_code", "100000001" } };
    // Works on a copy of good, so each refused row differs from the accepted one in a single field
    // and the refusal can be put down to that field.
    auto with = [&](auto change) {
        server::AnalyticsEvent e = good;
        change(e);
        return e;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "good", good, true },
             { "no hash", with([](auto& e) { e.event = "ad_start"; }), false },
             { "long name", with([](auto& e) { e.event = "#" + std::string(80, 'a'); }), false },
             { "long value", with([](auto& e) { e.values["#msg"] = std::string(2000, 'x'); }), false },
             { "negative time", with([](auto& e) { e.ts = -1; }), false },
         })
        EXPECT_EQ(server::AnalyticsStore::Acceptable(c.e), c.ok) << c.name;
}

TEST(AnalyticsCollectorTest, TheSignedCommandNeedsALoggedInReaderAndAnswersWhatItKept)
{
    ServerProcess serverProcess;
    ASSERT_TRUE(serverProcess.Start(ServerProcess::FixtureStory()));
    ApiClient anonymous(serverProcess.Port(), serverProcess.AppKey(), serverProcess.PayloadKey());
    // The batch itself is well formed, so 1005 can only come from the missing login.
    EXPECT_EQ(anonymous.Call(60900, { { "batch", "b1" }, { "events", kLine1 } }).Code(), 1005);

    ASSERT_TRUE(serverProcess.AddUser("collector", "rainy-night-42"));
    ApiClient reader(serverProcess.Port(), serverProcess.AppKey(), serverProcess.PayloadKey());
    // On success Login keeps the uid and token in the client, and each later Call sends them; the
    // calls below depend on this.
    ASSERT_TRUE(reader.Login("collector", "rainy-night-42", serverProcess.PublicKey()).Ok());
    auto sent = reader.Call(60900, { { "batch", "20261225.jsonl:0" }, { "events", kLine1 + "\n" + kLine2 } });
    ASSERT_TRUE(sent.Ok()) << sent.body;
    EXPECT_EQ(sent.Data<JAnalyticsBatch>().stored, 2);
    auto resent = reader.Call(60900, { { "batch", "20261225.jsonl:0" }, { "events", kLine1 + "\n" + kLine2 } });
    EXPECT_TRUE(resent.Ok()) << "a resent batch is answered as received";
    // The repeat succeeds but reports nothing newly stored, so a duplicate is neither an error nor
    // counted twice.
    EXPECT_EQ(resent.Data<JAnalyticsBatch>().stored, 0);

    // These come from the logged-in reader, so 1001 answers the parameters, not the session: an
    // empty batch name, a name of 65 characters, and no events.
    EXPECT_EQ(reader.Call(60900, { { "batch", "" }, { "events", kLine1 } }).Code(), 1001);
    EXPECT_EQ(reader.Call(60900, { { "batch", std::string(65, 'b') }, { "events", kLine1 } }).Code(), 1001);
    EXPECT_EQ(reader.Call(60900, { { "batch", "b2" }, { "events", "" } }).Code(), 1001);
}
