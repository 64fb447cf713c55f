// The store's behaviour, the same on both kinds of database: each case runs
// against a SQLite file and against a throw-away PostgreSQL cluster.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountStore.h"
#include "server/Database.h"
#include "server/GuardStore.h"
#include "server/Schema.h"
#include "server/StateStore.h"
#include "tests/store/PostgresCluster.h"
#include "tests/testkit/TestApp.h"

using namespace server;

namespace {

enum class eKind { SQLite, PostgreSQL };

// The throw-away cluster goes when the test program ends.
class StopClusterAtEnd : public ::testing::Environment {
public:
    void TearDown() override { storetest::PostgresCluster::ShutdownShared(); }
};
// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const kStopCluster = ::testing::AddGlobalTestEnvironment(new StopClusterAtEnd());

// Runs each case once per eKind on a database of its own: a new SQLite file in the test's folder,
// or a newly created database on the shared cluster. Rows left by one test are therefore never
// seen by another.
class ServerStoreTest : public ::testing::TestWithParam<eKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == eKind::PostgreSQL) {
            // The macro's skip or failure returns from SetUp, and GoogleTest then leaves out the
            // test body, so mDb is not used while null.
            DS_REQUIRE_POSTGRES();
            mAddress = storetest::PostgresCluster::Shared().CreateDatabase();
        } else {
            mAddress = "sqlite:" + mDir.File("store.sqlite");
        }
        auto db = Database::Open(mAddress);
        ASSERT_TRUE(db) << db.Error();
        mDb = std::move(db).Value();
    }
    // A second server's view of the same database.
    std::unique_ptr<Database> OpenAgain()
    {
        // A failed open is recorded as a test failure and gives null, so callers assert on the
        // pointer before using it.
        auto db = Database::Open(mAddress);
        EXPECT_TRUE(db) << db.Error();
        return db ? std::move(db).Value() : nullptr;
    }
    // Returns the first column of the first row, or -1 when there is no row, which cannot be
    // mistaken for a count.
    int64_t Number(const std::string& sql)
    {
        auto c = mDb->Connect();
        auto q = c.Prepare(sql);
        return q.Step() ? q.Int(0) : -1;
    }
    int NewReader(const std::string& name)
    {
        AccountStore accounts(*mDb);
        auto uid = accounts.CreateUser(name, "a-password");
        EXPECT_TRUE(uid) << uid.Error();
        return uid ? uid.Value() : 0;
    }

    // Declared before mDb, so it is destroyed after it: the database is closed before its folder
    // goes.
    testkit::TempDir mDir;
    std::string mAddress;
    std::unique_ptr<Database> mDb;
};

// Fields left out become 0, and actype is the same for every credit, so the cases differ only in
// type, chapter, branch, node and line.
ReqSureShareInfo Credit(int type, int chapterid, int branchid = 0, int conid = 0, int lineid = 0)
{
    ReqSureShareInfo r;
    r.type = type;
    r.actype = 1;
    r.chapterid = chapterid;
    r.branchid = branchid;
    r.conid = conid;
    r.lineid = lineid;
    return r;
}
}

TEST_P(ServerStoreTest, TheSchemaIsCurrentAndOpeningAgainChangesNothing)
{
    EXPECT_EQ(Number("SELECT MAX(version) FROM schema_versions"), Schema::Latest());
    const int64_t applied = Number("SELECT COUNT(*) FROM schema_versions");
    // One row per known version: a step recorded twice or left out would change the count even if
    // the maximum were right.
    EXPECT_EQ(applied, static_cast<int64_t>(Schema::Versions().size()));
    auto again = OpenAgain();
    ASSERT_TRUE(again);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM schema_versions"), applied);
}

TEST_P(ServerStoreTest, ASchemaNewerThanTheServerIsRefused)
{
    {
        // The inner scope gives up the statement and connection before the database is opened
        // again below.
        auto c = mDb->Connect();
        auto q = c.Prepare("INSERT INTO schema_versions (version, applied) VALUES (?, 0)");
        // One above the latest known version is the smallest number that must be refused.
        q.Bind(1, Schema::Latest() + 1);
        q.Step();
        ASSERT_FALSE(q.Failed()) << q.Error();
    }
    auto newer = Database::Open(mAddress);
    ASSERT_FALSE(newer);
    EXPECT_NE(newer.Error().find("newer than this server"), std::string::npos) << newer.Error();
}

TEST_P(ServerStoreTest, AwkwardTextsTravelAsValuesNeverAsSql)
{
    int uid = NewReader("reader");
    StateStore states(*mDb);
    AccountStore accounts(*mDb);
    int index = 0;
    for (const std::string text : { "o'brien'); DROP TABLE tokens;--", "? ?1 $1 :name", "\"quoted\" \\ back", "雨夜的来客", "" }) {
        // An empty text cannot serve as a reader's name here, so "x" stands in for it; the slot's
        // title and content below still use the empty text.
        auto uidOf = accounts.CreateUser(text.empty() ? std::string("x") : text, "a-password");
        ASSERT_TRUE(uidOf) << text;
        EXPECT_TRUE(accounts.CheckPassword(text.empty() ? std::string("x") : text, "a-password")) << text;
        SlotRow row;
        row.index = ++index;
        row.title = text;
        row.cont = text + text;
        ASSERT_GT(states.SaveSlot(uid, row), 0) << text;
    }
    auto rows = states.ListSlots(uid);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].title, "o'brien'); DROP TABLE tokens;--");
    // The content is the text written twice, so the second slot must return both copies with their
    // placeholder-like characters untouched.
    EXPECT_EQ(rows[1].cont, "? ?1 $1 :name? ?1 $1 :name");
    EXPECT_EQ(rows[3].title, "雨夜的来客");
    // The name was already taken in the loop, so a different password must not make a second
    // account.
    EXPECT_FALSE(accounts.CreateUser("雨夜的来客", "another-one")) << "names stay unique";
}

TEST_P(ServerStoreTest, ASaveReplacesItsSlotAndBelongsToItsReader)
{
    int a = NewReader("a"), b = NewReader("b");
    StateStore states(*mDb);
    SlotRow row;
    row.index = 1;
    row.title = "first";
    int first = states.SaveSlot(a, row);
    row.title = "second";
    // The row still has index 1, so this save goes to the same slot as the first.
    int second = states.SaveSlot(a, row);
    EXPECT_GT(first, 0);
    EXPECT_NE(second, first) << "a new save is a new record";
    EXPECT_FALSE(states.LoadSlot(a, first)) << "the replaced save is gone";
    ASSERT_TRUE(states.LoadSlot(a, second));
    EXPECT_EQ(states.LoadSlot(a, second)->title, "second");
    // The id is real but belongs to reader a, so knowing a storeid must not be enough to load it.
    EXPECT_FALSE(states.LoadSlot(b, second)) << "another reader's slot is not found";
}

TEST_P(ServerStoreTest, ACreditIsGrantedOnceUntilItIsUsed)
{
    int uid = NewReader("r");
    StateStore states(*mDb);
    // The cases run in order against one reader, and each result depends on the credits granted
    // before it, so rows cannot be reordered freely.
    struct Case {
        const char* what;
        ReqSureShareInfo credit;
        bool granted;
    };
    // Which fields tell two credits apart depends on the type. For type 5 the branch counts: 7 and
    // 8 are both granted. For type 3 the node counts, 10102 and 10103, while branch 9 with node
    // 10102 is still the earlier hint and is refused.
    for (const auto& [what, credit, granted] : std::vector<Case> {
             { "a revive credit", Credit(5, 101, 7), true },
             { "the same confirmation again", Credit(5, 101, 7), false },
             { "another branch of the chapter", Credit(5, 101, 8), true },
             { "a hint at one node", Credit(3, 101, 0, 10102), true },
             { "the hint at another node", Credit(3, 101, 0, 10103), true },
             { "the hint again, another branch number (not part of its kind)", Credit(3, 101, 9, 10102), false },
             { "a line's share", Credit(10, 0, 0, 0, 2), true },
             { "the share again", Credit(10, 0, 0, 0, 2), false },
         }) {
        EXPECT_EQ(states.AddReward(uid, credit), granted) << what;
    }
    EXPECT_TRUE(states.UseReward(uid, 5, 101, 7));
    EXPECT_FALSE(states.UseReward(uid, 5, 101, 7)) << "a credit is used once";
    EXPECT_TRUE(states.AddReward(uid, Credit(5, 101, 7))) << "once used, the kind can be earned again";
    EXPECT_TRUE(states.HasReward(uid, 5, 101, 7, -1, -1, true));
}

TEST_P(ServerStoreTest, ConcurrentGrantsAndUsesOfOneCreditLandOnce)
{
    int uid = NewReader("r");
    // Each thread has its own connection, as separate servers would.
    constexpr int kThreads = 6;
    std::vector<std::unique_ptr<Database>> dbs;
    // Under SQLite the entries stay null and dbOf falls back to mDb, so there the threads compete
    // inside one Database; under PostgreSQL each opens its own.
    for (int i = 0; i < kThreads; ++i)
        dbs.push_back(GetParam() == eKind::PostgreSQL ? OpenAgain() : nullptr);
    auto dbOf = [&](int i) -> Database& { return dbs[static_cast<size_t>(i)] ? *dbs[static_cast<size_t>(i)] : *mDb; };
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> granted { 0 }, used { 0 };
        // Used twice by each thread. The first wait makes the grants start together; the second
        // holds back every use until all six grants have finished, so no thread looks for a credit
        // that is not there yet.
        std::barrier sync(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                StateStore states(dbOf(i));
                sync.arrive_and_wait();
                // The chapter changes with the round, 200 to 204, so a credit used in one round
                // cannot affect the next.
                if (states.AddReward(uid, Credit(4, 200 + round, 0, 1)))
                    ++granted;
                sync.arrive_and_wait();
                // The credit was stored with branch 0 but is asked for with -1, and one of the six
                // threads must still find it.
                if (states.UseReward(uid, 4, 200 + round, -1))
                    ++used;
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(granted.load(), 1) << "round " << round;
        EXPECT_EQ(used.load(), 1) << "round " << round;
    }
}

TEST_P(ServerStoreTest, ASignatureIsAcceptedOnceByEveryServerUntilItIsForgotten)
{
    GuardStore one(*mDb);
    auto otherDb = OpenAgain();
    ASSERT_TRUE(otherDb);
    GuardStore other(*otherDb);
    // The signatures expire 300001 after now, and the calls below move the clock by 1 to 3, so
    // both are still remembered when they are counted.
    const int64_t now = 1'800'000'000'000, until = now + 300'001;
    EXPECT_TRUE(one.Remember("sig-a", until, now));
    EXPECT_FALSE(one.Remember("sig-a", until, now + 1)) << "a replay to the same server";
    EXPECT_FALSE(other.Remember("sig-a", until, now + 2)) << "a replay to another server";
    // Stored through the second server but counted through the first: sig-a and sig-b make 2, and
    // the refused replays add nothing.
    EXPECT_TRUE(other.Remember("sig-b", until, now + 3));
    EXPECT_EQ(one.RememberedCount(), 2);
    // Past its time the signature is dropped (the time check refuses it from then on).
    GuardStore later(*otherDb);
    // At until + 1 both earlier signatures have expired, while this one lasts 600000 longer, so it
    // alone is left and the count falls from 2 to 1.
    EXPECT_TRUE(later.Remember("sig-c", until + 600'000, until + 1));
    EXPECT_EQ(later.RememberedCount(), 1) << "expired signatures are purged";
}

// Walks one clock, t, through three separate limits: address with name, address alone, and name
// alone. Failures are counted against the time passed in, not the real time, so the test never
// sleeps and the order of its steps matters.
TEST_P(ServerStoreTest, LoginFailuresSlowTheGuesserDownButNotTheOwner)
{
    const int uid = NewReader("owner");
    GuardStore guard(*mDb);
    int64_t t = 1'800'000'000'000;
    const std::string owner = "10.0.0.1", guesser = "10.6.6.6";
    // This earlier success is what later exempts the owner's address from the limit on the name.
    guard.LoginSucceeded(owner, "owner", uid, t);
    // Stops one short of the free failures; the single failure after the check is the one that
    // starts the wait.
    for (int i = 0; i < GuardStore::kAddressAndName.freeFailures - 1; ++i)
        guard.LoginFailed(guesser, "owner", ++t);
    EXPECT_FALSE(guard.LoginThrottled(guesser, "owner", t)) << "a few mistakes cost nothing";
    guard.LoginFailed(guesser, "owner", ++t);
    EXPECT_TRUE(guard.LoginThrottled(guesser, "owner", t + 1));
    EXPECT_FALSE(guard.LoginThrottled(owner, "owner", t + 1)) << "another address is not held up";
    EXPECT_FALSE(guard.LoginThrottled(guesser, "someone-else", t + 1)) << "nor another name";
    const int64_t first = GuardStore::kAddressAndName.firstDelayMs;
    EXPECT_FALSE(guard.LoginThrottled(guesser, "owner", t + first + 1)) << "the wait ends";
    // Moves just past the first wait, so the next failure is a new attempt and not one made while
    // held up. If the first delay were 1000, the second would be 2000: still waiting at t + 1999,
    // free at t + 2001.
    t += first + 1;
    guard.LoginFailed(guesser, "owner", t);
    EXPECT_TRUE(guard.LoginThrottled(guesser, "owner", t + 2 * first - 1)) << "and doubles with the next failure";
    EXPECT_FALSE(guard.LoginThrottled(guesser, "owner", t + 2 * first + 1));
    EXPECT_FALSE(guard.LoginThrottled(guesser, "owner", t + GuardStore::kWindowMs + 4 * first)) << "a quiet while forgives";

    // One address trying many names.
    t += GuardStore::kWindowMs * 2;
    // Two windows have passed, so the earlier failures no longer count. Each failure uses a new
    // name, which leaves every address and name pair at one failure, and only the count for the
    // address reaches its limit.
    for (int i = 0; i < GuardStore::kAddress.freeFailures; ++i)
        guard.LoginFailed("10.7.7.7", "name" + std::to_string(i), ++t);
    EXPECT_TRUE(guard.LoginThrottled("10.7.7.7", "yet-another-name", t + 1));

    // Many addresses guessing one name: a new address waits; the owner's
    // address, where the owner logged in before, does not.
    for (int i = 0; i < GuardStore::kName.freeFailures; ++i)
        guard.LoginFailed("10.8.0." + std::to_string(i), "owner", ++t);
    // Every address in the loop failed once, so neither their own counts nor this new address
    // explain the wait; it comes from the count for the name.
    EXPECT_TRUE(guard.LoginThrottled("10.9.9.9", "owner", t + 1));
    EXPECT_FALSE(guard.LoginThrottled(owner, "owner", t + 1));
    // However many failures the name has gathered, the wait never goes past maxDelayMs after the
    // last one.
    EXPECT_FALSE(guard.LoginThrottled("10.9.9.9", "owner", t + GuardStore::kName.maxDelayMs + 1)) << "briefly";

    // A success clears its own address's count.
    guard.LoginSucceeded(guesser, "owner", uid, t + GuardStore::kName.maxDelayMs + 2);
    // One failure short of the limit again, as at the start of the test: after a success the
    // address has its full allowance back.
    for (int i = 0; i < GuardStore::kAddressAndName.freeFailures - 1; ++i)
        guard.LoginFailed(guesser, "owner", t + GuardStore::kName.maxDelayMs + 3 + i);
    EXPECT_FALSE(guard.LoginThrottled(guesser, "owner", t + GuardStore::kName.maxDelayMs + 10));
}

// The stores are not handed the transaction; their writes must fall under whichever one is open on
// the same mDb. Leaving a scope without Commit rolls back.
TEST_P(ServerStoreTest, ATransactionAppliesAllOrNothing)
{
    int uid = NewReader("r");
    StateStore states(*mDb);
    ReaderState s;
    s.chapterid = 101;
    try {
        auto tx = mDb->Begin();
        states.SaveState(uid, 0, s);
        states.SaveEntry(uid, 0, 101, s);
        // Thrown before any Commit, so unwinding destroys tx with both writes pending.
        throw DatabaseUnavailable("lost half way");
    } catch (const DatabaseUnavailable&) {
    }
    EXPECT_FALSE(states.LoadState(uid, 0)) << "nothing of an interrupted request stays";
    EXPECT_FALSE(states.LoadEntry(uid, 0, 101));
    {
        auto tx = mDb->Begin();
        states.SaveState(uid, 0, s);
        {
            // A Begin inside an open transaction acts as a savepoint, whose end undoes only the
            // work done since it was opened.
            auto inner = mDb->Begin();
            states.SaveEntry(uid, 0, 101, s);
        } // rolled back alone
        EXPECT_TRUE(tx.Commit());
    }
    EXPECT_TRUE(states.LoadState(uid, 0));
    EXPECT_FALSE(states.LoadEntry(uid, 0, 101)) << "the inner part was undone, the outer kept";
}

TEST_P(ServerStoreTest, ASavepointAnswersHonestlyAndTheWorkAroundItSurvives)
{
    int uid = NewReader("r");
    StateStore states(*mDb);
    ReaderState s;
    s.chapterid = 101;
    // Returns whether the insert was accepted; it runs on mDb, so it takes part in the open
    // transaction and savepoint.
    auto insertSign = [&](const char* sign) {
        auto c = mDb->Connect();
        auto q = c.Prepare("INSERT INTO seen_requests (sign, expires) VALUES (?, ?)");
        q.Bind(1, sign).Bind(2, int64_t(1));
        q.Step();
        return !q.Failed();
    };
    // A statement inside fails and the code commits the savepoint anyway:
    // its answer must say whether the work inside was kept, and the outer
    // transaction must still commit its own.
    bool innerKept = false;
    {
        auto tx = mDb->Begin();
        states.SaveState(uid, 0, s);
        {
            auto inner = mDb->Begin();
            states.SaveEntry(uid, 0, 101, s);
            EXPECT_TRUE(insertSign("twice"));
            EXPECT_FALSE(insertSign("twice")) << "the second copy breaks the unique key";
            // The two databases may differ here. After a failed statement PostgreSQL accepts only
            // a rollback of the savepoint, while SQLite undoes just that statement and can keep
            // the rest.
            innerKept = inner.Commit();
        }
        EXPECT_TRUE(tx.Commit());
    }
    EXPECT_TRUE(states.LoadState(uid, 0)) << "the outer work stays";
    // Compares with the answer from Commit instead of a fixed value, so either outcome passes as
    // long as the entry and the sign were kept or dropped together, as reported.
    EXPECT_EQ(states.LoadEntry(uid, 0, 101).has_value(), innerKept);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM seen_requests WHERE sign = 'twice'"), innerKept ? 1 : 0);
    {
        // A savepoint kept, then the outer transaction given up: nothing stays.
        auto tx = mDb->Begin();
        {
            // Commit succeeds here, yet it only merges the entry into tx, which ends without a
            // Commit of its own and takes the entry with it.
            auto inner = mDb->Begin();
            states.SaveEntry(uid, 0, 102, s);
            EXPECT_TRUE(inner.Commit());
        }
    }
    EXPECT_FALSE(states.LoadEntry(uid, 0, 102));
    {
        // A savepoint kept inside a transaction that commits: it all stays.
        auto tx = mDb->Begin();
        {
            auto inner = mDb->Begin();
            states.SaveEntry(uid, 0, 103, s);
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(tx.Commit());
    }
    EXPECT_TRUE(states.LoadEntry(uid, 0, 103));
    // Transactions and savepoints that never ran a statement, committed or
    // given up, leave the connections fit for the next request.
    for (int round = 0; round < 3; ++round) {
        {
            // Locals are destroyed in reverse order, so inner ends before tx, as a savepoint must
            // end before its transaction.
            auto tx = mDb->Begin();
            auto inner = mDb->Begin();
        }
        {
            auto tx = mDb->Begin();
            {
                auto inner = mDb->Begin();
                EXPECT_TRUE(inner.Commit());
            }
            EXPECT_TRUE(tx.Commit());
        }
    }
    // An ordinary read after the empty rounds: a connection left inside a broken transaction would
    // fail it and give -1.
    EXPECT_EQ(Number("SELECT COUNT(*) FROM accounts WHERE uid = " + std::to_string(uid)), 1);
}

TEST_P(ServerStoreTest, AReaderLockedByOneServerMakesTheOtherWait)
{
    if (GetParam() == eKind::SQLite)
        GTEST_SKIP() << "one process holds a SQLite file: the server's own locks do this";
    int uid = NewReader("r");
    auto other = OpenAgain();
    ASSERT_TRUE(other);
    StateStore mine(*mDb), theirs(*other);
    ReaderState first;
    first.chapterid = 101;
    auto tx = mDb->Begin();
    // The lock belongs to the transaction on this connection, so it is held until tx ends and
    // covers the write that follows.
    mDb->LockReader(tx.Connection(), uid);
    mine.SaveState(uid, 0, first);
    std::atomic<bool> committed { false };
    std::atomic<int> seen { -1 };
    std::thread second([&] {
        auto tx2 = other->Begin();
        // Blocks here until the first transaction ends; only then is the state read, so it must
        // already show chapter 101.
        other->LockReader(tx2.Connection(), uid);
        auto state = theirs.LoadState(uid, 0);
        // Only after the first server's commit may the second read the reader.
        seen = committed.load() && state ? state->chapterid : 0;
        tx2.Commit();
    });
    // However slow the machine, the second server is still waiting here.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before Commit, not after: the waiting thread may wake as soon as the database commits,
    // before the call returns here, and would then find the flag still false.
    committed = true;
    EXPECT_TRUE(tx.Commit());
    second.join();
    // Three outcomes can be told apart: 101 is correct, 0 means the read came too early or found
    // no state, and -1 means the thread never got that far.
    EXPECT_EQ(seen.load(), 101) << "the second server read the reader while the first held it";
}

TEST_P(ServerStoreTest, DeletingAnAccountRemovesItsRowsAndNoOneElses)
{
    int gone = NewReader("gone"), stays = NewReader("stays");
    AccountStore accounts(*mDb);
    StateStore states(*mDb);
    GuardStore guard(*mDb);
    // Gives both readers exactly one row in each table checked below, so the expected counts are 0
    // for one and 1 for the other. Both log in from the same address, which shows that known
    // logins are removed by reader and not by address.
    for (int uid : { gone, stays }) {
        accounts.IssueToken(uid, 30);
        states.SaveState(uid, 0, ReaderState {});
        states.AddReward(uid, Credit(6, 0));
        states.AddErrorReport(uid, "report");
        guard.LoginSucceeded("10.0.0.1", uid == gone ? "gone" : "stays", uid, 1);
        SlotRow row;
        row.index = 1;
        states.SaveSlot(uid, row);
    }
    EXPECT_TRUE(accounts.DeleteAccount(gone));
    EXPECT_FALSE(accounts.DeleteAccount(gone)) << "nothing left to remove";
    // Each of these tables has a uid column; a new table with rows per reader belongs in this list
    // and needs a row made in the loop above.
    for (const char* table : { "tokens", "reader_state", "rewards", "error_reports", "login_known", "save_slots", "accounts" }) {
        std::string where = std::string(" FROM ") + table + " WHERE uid = ";
        EXPECT_EQ(Number("SELECT COUNT(*)" + where + std::to_string(gone)), 0) << table;
        EXPECT_EQ(Number("SELECT COUNT(*)" + where + std::to_string(stays)), 1) << table;
    }
}

// The second argument names the runs, so results end in /SQLite or /PostgreSQL and can be filtered
// by database; GoogleTest allows no spaces or dashes in such names.
INSTANTIATE_TEST_SUITE_P(BothStores, ServerStoreTest, ::testing::Values(eKind::SQLite, eKind::PostgreSQL),
    [](const auto& info) { return info.param == eKind::SQLite ? std::string("SQLite") : std::string("PostgreSQL"); });
