// What the server must remember beyond one request (signatures already used,
// failed logins) and how it starts on a database it cannot use: the real
// storyserver on loopback with its SQLite store.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "net/payload/RequestSign.h"
#include "server/ServerRecords.h"
#include "tests/server/ApiClient.h"
#include "tests/server/ServerProcess.h"

using namespace servertest;

namespace {

constexpr const char* kPassword = "rainy-night-42";

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One number from the server's database, read beside the running server.
int64_t Count(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The server may be writing: wait for it rather than read nothing.
        sqlite3_busy_timeout(db, 60000);
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            n = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return n;
}

int Position(ApiClient& c) { return c.Call(50101, { { "replay", "0" } }).Data<JStartRead>().showinfo.conid; }

std::string SyncBody(ApiClient& c, int conid)
{
    JReqStoreInfo move;
    move.novelid = 3782;
    move.chapterid = 101;
    move.conid = conid;
    return RequestSign::FormEncode({ { "cfirst", "0" }, { "storeinfo", c.EncryptRecord(move) } });
}

ApiClient LoggedIn(ServerProcess& server, const std::string& name)
{
    EXPECT_TRUE(server.AddUser(name, kPassword));
    ApiClient c(server.Port(), server.AppKey(), server.PayloadKey());
    EXPECT_TRUE(c.Login(name, kPassword, server.PublicKey()).Ok());
    return c;
}
}

TEST(ReplayProtectionTest, ARequestReplayedAfterARestartIsRefusedEvenWithAnotherBody)
{
    ServerProcess server;
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    ApiClient c = LoggedIn(server, "rhea");
    c.Call(50101, { { "replay", "0" } });
    auto [query, sign] = c.SignedQuery(50253, NowMs() - 2000);
    ASSERT_TRUE(c.Send(query, sign, SyncBody(c, 10102)).Ok());
    ASSERT_EQ(Position(c), 10102);

    server.Stop();
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    ApiClient after(server.Port(), server.AppKey(), server.PayloadKey());
    after.uid = c.uid;
    after.token = c.token;
    for (auto [what, conid] : std::vector<std::pair<const char*, int>> { { "the same body", 10102 }, { "a changed body", 10105 } }) {
        auto replayed = after.Send(query, sign, SyncBody(after, conid));
        EXPECT_EQ(replayed.Code(), 1004) << what << ": " << replayed.body;
    }
    EXPECT_EQ(Position(after), 10102) << "the replay moved nothing";
    EXPECT_TRUE(after.Login("rhea", kPassword, server.PublicKey()).Ok()) << "fresh requests still pass";
}

TEST(ReplayProtectionTest, OnlyRequestsThatPassedTheirTokenOrPasswordAreRemembered)
{
    ServerProcess server;
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    ApiClient c = LoggedIn(server, "sven");
    const char* kSeen = "SELECT COUNT(*) FROM seen_requests";
    const int64_t before = Count(server.DatabasePath(), kSeen);
    ASSERT_GE(before, 1) << "the login was remembered";

    ApiClient stranger(server.Port(), server.AppKey(), server.PayloadKey());
    stranger.SetSourceAddress("127.0.0.9");
    stranger.uid = c.uid;
    for (int i = 0; i < 40; ++i) {
        stranger.token = "guessed-token-" + std::to_string(i);
        EXPECT_EQ(stranger.Call(50250).Code(), 1005);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stranger.Login("sven", "not-the-password", server.PublicKey()).Code(), 2001);
    EXPECT_EQ(Count(server.DatabasePath(), kSeen), before) << "signed but unauthenticated requests left no row";

    ASSERT_TRUE(c.Call(50250).Ok());
    EXPECT_EQ(Count(server.DatabasePath(), kSeen), before + 1);
}

TEST(LoginThrottleTest, TheOwnerLogsInDuringAGuessingFloodFromAnotherAddress)
{
    ServerProcess server;
    ASSERT_TRUE(server.Start(ServerProcess::FixtureStory()));
    ApiClient owner = LoggedIn(server, "tove");
    ApiClient attacker(server.Port(), server.AppKey(), server.PayloadKey());
    attacker.SetSourceAddress("127.0.0.2");
    int wrong = 0, throttled = 0;
    for (int i = 0; i < 12; ++i) {
        auto reply = attacker.Login("tove", "guess-" + std::to_string(i), server.PublicKey());
        EXPECT_EQ(reply.Code(), 2001);
        (reply.envelope.msg == "尝试次数过多，请稍后再试" ? throttled : wrong)++;
    }
    EXPECT_EQ(wrong, 5) << "the guessing address is slowed down after a few failures";
    EXPECT_EQ(attacker.Login("tove", kPassword, server.PublicKey()).envelope.msg, "尝试次数过多，请稍后再试")
        << "even the right password waits on the guessing address";

    EXPECT_TRUE(owner.Call(50250).Ok()) << "the owner's token keeps working";
    ApiClient again(server.Port(), server.AppKey(), server.PayloadKey());
    auto login = again.Login("tove", kPassword, server.PublicKey());
    EXPECT_TRUE(login.Ok()) << "the owner, from their own address, is not locked out: " << login.body;
}

TEST(StoreStartTest, TheServerRefusesADatabaseItCannotUseAndSaysWhy)
{
    ServerProcess server;
    // A database from a newer server: its schema has a version this one does not know.
    ASSERT_TRUE(server.AddUser("uma", kPassword));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(server.DatabasePath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "INSERT INTO schema_versions (version, applied) VALUES (99, 0)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string settings = server.Dir() + "/server.json";
    auto run = [&](const std::string& database) {
        std::string errors;
        int status = ServerProcess::RunToExit({ ServerProcess::Binary(), "--settings", settings, "--story", ServerProcess::FixtureStory(),
                                                  "--db", database, "--listen", "127.0.0.1:0" },
            errors);
        return std::pair { status, errors };
    };
    struct Case {
        const char* what;
        std::string database;
        const char* says;
    };
    for (const auto& [what, database, says] : std::vector<Case> {
             { "a newer schema", server.DatabasePath(), "newer than this server" },
             { "an unknown kind of address", "mysql://127.0.0.1/story", "must be sqlite:PATH or postgresql://" },
             { "a malformed PostgreSQL address", "postgresql://127.0.0.1:notaport/story", "database address" },
             { "an unreachable PostgreSQL", "postgresql://story@127.0.0.1:1/story?connect_timeout=5", "unreachable" },
             { "a folder for a file", "sqlite:" + server.Dir(), "database" },
         }) {
        auto [status, errors] = run(database);
        EXPECT_NE(status, 0) << what;
        EXPECT_NE(errors.find(says), std::string::npos) << what << ": " << errors;
    }
    // The same address in the settings file is read the same way.
    server.SetSetting("database", "mysql://127.0.0.1/story");
    {
        std::string errors;
        int status = ServerProcess::RunToExit(
            { ServerProcess::Binary(), "--settings", settings, "--story", ServerProcess::FixtureStory(), "--listen", "127.0.0.1:0" }, errors);
        EXPECT_NE(status, 0);
        EXPECT_NE(errors.find("must be sqlite:PATH or postgresql://"), std::string::npos) << errors;
    }
    // A password belongs in the settings file, never on the command line or in a log.
    server.SetSetting("database", "postgresql://story:s3cret-word@127.0.0.1:1/story?connect_timeout=5");
    {
        std::string errors;
        int status = ServerProcess::RunToExit(
            { ServerProcess::Binary(), "--settings", settings, "--story", ServerProcess::FixtureStory(), "--listen", "127.0.0.1:0" }, errors);
        EXPECT_NE(status, 0);
        EXPECT_NE(errors.find("unreachable"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("s3cret-word"), std::string::npos) << "the password never reaches the log: " << errors;
    }
    auto [status, errors] = run("postgresql://story:s3cret-word@127.0.0.1:1/story");
    EXPECT_NE(status, 0);
    EXPECT_NE(errors.find("must not carry a password"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("s3cret-word"), std::string::npos) << "the password never reaches the log";
}

TEST(StoreStartTest, AddUserWaitsWhileAnotherProcessHoldsTheDatabaseAndSaysWhenItGivesUp)
{
    ServerProcess server;
    ASSERT_TRUE(server.AddUser("uma", kPassword)); // the database and its schema
    const std::string settings = server.Dir() + "/server.json";
    auto addUser = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> args = { ServerProcess::Binary(), "adduser", name, "--settings", settings, "--db", server.DatabasePath() };
        args.insert(args.end(), extra.begin(), extra.end());
        std::string errors;
        int status = ServerProcess::RunToExit(args, errors, std::string(kPassword) + "\n");
        return std::pair { status, errors };
    };
    struct Case {
        const char* what;
        const char* name;
        std::vector<std::string> extra;
        int holdMs; // how long the other process keeps its write lock; -1: until adduser ends
        bool made;
        int placed; // reading states kept for the account
        const char* says;
    };
    for (const auto& [what, name, extra, holdMs, made, placed, says] : std::vector<Case> {
             // Longer than a statement of the server itself waits.
             { "a lock let go after six seconds", "vera", {}, 6000, true, 0, "" },
             { "a reader placed in the story, the same wait", "wanda",
                 { "--story", ServerProcess::FixtureStory(), "--start-at", "101:10102" }, 6000, true, 1, "" },
             { "a lock held past --wait", "xena",
                 { "--wait", "1", "--story", ServerProcess::FixtureStory(), "--start-at", "101:10102" }, -1, false, 0, "another process held it for 1 s" },
         }) {
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(server.DatabasePath().c_str(), &holder), SQLITE_OK);
        sqlite3_busy_timeout(holder, 60000);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK) << what;
        auto run = std::async(std::launch::async, [&, name = name, extra = extra] { return addUser(name, extra); });
        if (holdMs >= 0)
            run.wait_for(std::chrono::milliseconds(holdMs));
        else
            run.wait();
        ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << what;
        sqlite3_close(holder);
        auto [status, errors] = run.get();
        const std::string count = std::string("SELECT COUNT(*) FROM accounts WHERE username = '") + name + "'";
        const std::string states
            = std::string("SELECT COUNT(*) FROM reader_state JOIN accounts USING (uid) WHERE username = '") + name + "'";
        if (made) {
            EXPECT_EQ(status, 0) << what << ": " << errors;
            EXPECT_EQ(Count(server.DatabasePath(), count.c_str()), 1) << what;
            EXPECT_EQ(Count(server.DatabasePath(), states.c_str()), placed) << what;
        } else {
            EXPECT_NE(status, 0) << what;
            EXPECT_NE(errors.find(says), std::string::npos) << what << ": " << errors;
            EXPECT_NE(errors.find("no account was made"), std::string::npos) << what << ": " << errors;
            EXPECT_EQ(Count(server.DatabasePath(), count.c_str()), 0) << what;
            EXPECT_EQ(Count(server.DatabasePath(), states.c_str()), placed) << what;
            // Nothing half made: once the database is free the same name is taken.
            auto [again, againErrors] = addUser(name, {});
            EXPECT_EQ(again, 0) << what << ": " << againErrors;
        }
    }
}
