// Two real storyserver processes on loopback sharing one PostgreSQL: a reader
// may be served by either, a request spent on one is spent on both, a credit
// confirmed on both at once is granted once, a server killed mid-load loses
// no acknowledged save, and a database that goes away and comes back costs
// busy answers, not a restart.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/payload/RequestSign.h"
#include "server/Database.h"
#include "server/ServerRecords.h"
#include "story/StoryRecords.h"
#include "tests/server/ApiClient.h"
#include "tests/server/ServerProcess.h"
#include "tests/store/PostgresCluster.h"

using namespace servertest;

namespace {

constexpr const char* kPassword = "rainy-night-42";

// Starts servers a and b afresh for every test on a new database. Readers are created and logged
// in through a, and On then makes a client for either server from the same uid and token, so
// nothing in the tests logs in on b.
class SharedServersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DS_REQUIRE_POSTGRES();
        mAddress = storetest::PostgresCluster::Shared().CreateDatabase();
        a.SetDatabase(mAddress);
        // Follows SetDatabase and comes before both starts: b has no database call of its own,
        // although the tests expect both servers to work on the same data.
        b.ShareKeysWith(a);
        ASSERT_TRUE(a.Start(ServerProcess::FixtureStory()));
        ASSERT_TRUE(b.Start(ServerProcess::FixtureStory()));
    }
    // Copies the login as it is at the time of the call, so the client passed in must already be
    // logged in.
    ApiClient On(ServerProcess& server, const ApiClient* as = nullptr)
    {
        ApiClient c(server.Port(), server.AppKey(), server.PayloadKey());
        if (as) {
            c.uid = as->uid;
            c.token = as->token;
        }
        return c;
    }
    // Adds the account and logs in on a, then makes the 50101 call once, the same call that
    // Position later reads the node from.
    ApiClient Reader(const std::string& name)
    {
        EXPECT_TRUE(a.AddUser(name, kPassword));
        ApiClient c = On(a);
        EXPECT_TRUE(c.Login(name, kPassword, a.PublicKey()).Ok());
        c.Call(50101, { { "replay", "0" } });
        return c;
    }
    // Asks the database directly, past both servers, so it shows what was stored and not what a
    // server answers. A failed open or an empty result gives -1.
    int64_t Number(const std::string& sql)
    {
        auto db = server::Database::Open(mAddress);
        if (!db)
            return -1;
        auto c = db.Value()->Connect();
        auto q = c.Prepare(sql);
        return q.Step() ? q.Int(0) : -1;
    }
    // The record is encrypted by the same client that sends it, so it matches that client's own
    // session.
    static ApiClient::Reply Sync(ApiClient& c, int conid)
    {
        JReqStoreInfo info;
        info.novelid = 3782;
        info.chapterid = 101;
        info.conid = conid;
        return c.Call(50253, { { "cfirst", "0" }, { "storeinfo", c.EncryptRecord(info) } });
    }
    static int Position(ApiClient& c) { return c.Call(50101, { { "replay", "0" } }).Data<JStartRead>().showinfo.conid; }

    std::string mAddress;
    ServerProcess a, b;
};
}

TEST_F(SharedServersTest, EitherServerServesTheReaderAndARequestIsSpentOnBoth)
{
    ApiClient onA = Reader("ines");
    ApiClient onB = On(b, &onA);
    ASSERT_TRUE(Sync(onA, 10102).Ok());
    EXPECT_EQ(Position(onB), 10102) << "the other server sees the move";
    ASSERT_TRUE(Sync(onB, 10105).Ok());
    EXPECT_EQ(Position(onA), 10105);

    JReqStoreInfo save;
    save.title = "书房之前";
    save.novelid = 3782;
    save.chapterid = 101;
    save.conid = 10105;
    save.index = 1;
    auto saved = onA.Call(50251, { { "storeinfo", onA.EncryptRecord(save) } });
    ASSERT_TRUE(saved.Ok()) << saved.body;
    auto slots = onB.Call(50250).Data<std::vector<JStoreinfo>>();
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots[0].title, "书房之前");
    // Moves the reader away from the saved node first. The save holds 10105 and the reader is now
    // at 10102, so finding 10105 afterwards proves that the load took effect.
    ASSERT_TRUE(Sync(onB, 10102).Ok());
    EXPECT_TRUE(onB.Call(50252, { { "storeid", std::to_string(saved.Data<JStoreinfo>().storeid) } }).Ok());
    EXPECT_EQ(Position(onA), 10105) << "loaded on one server, read on the other";

    // Signed by hand with a time 3000 ms in the past, to keep the exact query, sign and body for
    // sending a second time.
    auto [query, sign] = onA.SignedQuery(50253, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::system_clock::now().time_since_epoch())
                                                        .count()
            - 3000);
    JReqStoreInfo move;
    move.novelid = 3782;
    move.chapterid = 101;
    move.conid = 10102;
    std::string body = RequestSign::FormEncode({ { "cfirst", "0" }, { "storeinfo", onA.EncryptRecord(move) } });
    ASSERT_TRUE(onA.Send(query, sign, body).Ok());
    // Moves on to 10105 after the signed move to 10102, so a replay that took effect would show as
    // a step back to 10102.
    ASSERT_TRUE(Sync(onA, 10105).Ok());
    auto replayed = onB.Send(query, sign, body);
    EXPECT_EQ(replayed.Code(), 1004) << "replayed against the second server: " << replayed.body;
    EXPECT_EQ(Position(onB), 10105) << "the replay moved nothing";
}

TEST_F(SharedServersTest, AConfirmationArrivingAtBothServersAtOnceGrantsOnce)
{
    ApiClient onA = Reader("jon");
    ApiClient onB = On(b, &onA);
    for (int round = 0; round < 6; ++round) {
        server::ReqSureShareInfo credit;
        credit.type = 5;
        credit.actype = 1;
        credit.chapterid = 101;
        // A new branch for each round, 100 to 105, makes it a credit that no earlier round has
        // granted.
        credit.branchid = 100 + round;
        std::barrier start(2);
        std::atomic<int> ok { 0 };
        auto confirm = [&](ApiClient& c) {
            // Encrypted before the barrier, so the two requests leave as close together as
            // possible.
            std::string data = c.EncryptRecord(credit);
            start.arrive_and_wait();
            if (c.Call(60111, { { "data", data } }).Ok())
                ++ok;
        };
        std::thread first([&] { confirm(onA); });
        std::thread second([&] { confirm(onB); });
        first.join();
        second.join();
        // Both callers get a success even though only one grant is made, so the answers cannot
        // show a double grant; the row count below does.
        EXPECT_EQ(ok.load(), 2) << "both confirmations are answered";
        EXPECT_EQ(Number("SELECT COUNT(*) FROM rewards WHERE uid = " + std::to_string(onA.uid)
                      + " AND type = 5 AND used = 0 AND branchid = " + std::to_string(100 + round)),
            1)
            << "round " << round;
    }
}

TEST_F(SharedServersTest, KillingOneServerMidLoadLosesNoAcknowledgedSave)
{
    constexpr int kReaders = 4;
    std::vector<ApiClient> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.push_back(Reader("saver" + std::to_string(i)));
    std::vector<int> acknowledged(kReaders, -1);
    std::atomic<int> running { kReaders };
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
    for (int i = 0; i < kReaders; ++i) {
        threads.emplace_back([&, i] {
            ApiClient& c = readers[static_cast<size_t>(i)];
            int storeid = 0;
            for (int k = 0; !stop.load() && k < 100000; ++k) {
                JReqStoreInfo save;
                save.title = "save-" + std::to_string(k);
                save.novelid = 3782;
                save.chapterid = 101;
                save.conid = 10102;
                save.index = 1;
                save.storeid = storeid;
                auto reply = c.Call(50251, { { "storeinfo", c.EncryptRecord(save) } });
                if (!reply.Ok())
                    break;
                // The id from the reply goes into the next save of the same slot, and the number k
                // is recorded only after a successful reply, so it stands for a save the server
                // has confirmed.
                storeid = reply.Data<JStoreinfo>().storeid;
                acknowledged[static_cast<size_t>(i)] = k;
            }
            --running;
        });
    }
    // Kill the server once every reader has a few saves acknowledged.
    for (int wait = 0; wait < 600; ++wait) {
        bool all = true;
        for (int i = 0; i < kReaders; ++i)
            all = all && acknowledged[static_cast<size_t>(i)] >= 5;
        if (all)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    a.Kill();
    // The loops normally end by themselves when a call to the killed server fails. After at most
    // 600 waits of 100 ms, a minute, the stop flag ends those still running.
    for (int wait = 0; wait < 600 && running.load() > 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kReaders; ++i) {
        ASSERT_GE(acknowledged[static_cast<size_t>(i)], 5) << "reader " << i << " saved before the kill";
        // The other server, which took none of these saves, is asked with the same login, so what
        // it lists must come from the shared database.
        ApiClient onB = On(b, &readers[static_cast<size_t>(i)]);
        auto slots = onB.Call(50250).Data<std::vector<JStoreinfo>>();
        ASSERT_FALSE(slots.empty());
        // Takes the number out of the title: "save-17" gives 17.
        int kept = std::atoi(slots[0].title.c_str() + std::string("save-").size());
        // At least, not equal: the server may have stored a save and died before answering. With
        // 17 acknowledged, finding 18 is correct and finding 16 is a lost save.
        EXPECT_GE(kept, acknowledged[static_cast<size_t>(i)]) << "reader " << i << ": the last acknowledged save is kept";
    }
}

TEST_F(SharedServersTest, ADatabaseLostMidRunCostsBusyAnswersUntilItReturns)
{
    ApiClient c = Reader("kai");
    ASSERT_TRUE(Sync(c, 10102).Ok());
    auto& cluster = storetest::PostgresCluster::Shared();
    // This is the cluster shared by the whole test program, so it has to be started again before
    // the test ends.
    ASSERT_TRUE(cluster.Stop());
    auto during = Sync(c, 10105);
    EXPECT_EQ(during.Code(), 1011) << during.body;
    EXPECT_EQ(during.envelope.msg, "服务器繁忙，请稍后再试");
    EXPECT_EQ(c.Call(50250).Code(), 1011);
    // Start uses the same port as before, so the address the running servers were given is valid
    // again without restarting them.
    ASSERT_TRUE(cluster.Start());
    int position = 0;
    // Tries for up to 300 waits of 100 ms, half a minute; a position of 0 means no successful
    // answer yet.
    for (int attempt = 0; attempt < 300 && position == 0; ++attempt) {
        auto reply = c.Call(50101, { { "replay", "0" } });
        if (reply.Ok())
            position = reply.Data<JStartRead>().showinfo.conid;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The move to 10105 was answered with 1011 while the database was down, so the reader must
    // still be at 10102. Sending it again below then succeeds.
    EXPECT_EQ(position, 10102) << "the server recovered by itself, and the refused move never happened";
    EXPECT_TRUE(Sync(c, 10105).Ok());
    EXPECT_EQ(Position(c), 10105);
}
