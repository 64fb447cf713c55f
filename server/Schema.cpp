// The store's schema, the same on SQLite and PostgreSQL, as a list of
// migrations. A database records the versions applied to it; the server
// applies the missing ones on start and refuses a database that has a version
// it does not know (a newer server wrote it).
#include <chrono>
#include <string>
#include <vector>

#include "server/Database.h"
#include "server/Schema.h"

namespace server {

namespace {
struct Migration {
    int version;
    const char* sqlite;
    const char* postgres;
};

// The tables of the first server, as it created them (a database from before
// versioning has them and no record of versions: it is at version 0, and
// this step leaves it unchanged).
const char* kSqliteBase = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
    uid INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    pwhash TEXT NOT NULL,
    extraslots INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
    tokenhash TEXT PRIMARY KEY,
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS reader_state (
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    lineid INTEGER NOT NULL,
    state TEXT NOT NULL,
    PRIMARY KEY (uid, lineid)
);
CREATE TABLE IF NOT EXISTS chapter_entry (
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    lineid INTEGER NOT NULL,
    chapterid INTEGER NOT NULL,
    state TEXT NOT NULL,
    PRIMARY KEY (uid, lineid, chapterid)
);
CREATE TABLE IF NOT EXISTS save_slots (
    storeid INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    idx INTEGER NOT NULL,
    lineid INTEGER NOT NULL,
    title TEXT NOT NULL,
    cont TEXT NOT NULL,
    bgid INTEGER NOT NULL,
    skyid INTEGER NOT NULL,
    saved INTEGER NOT NULL,
    state TEXT NOT NULL,
    UNIQUE (uid, idx)
);
CREATE TABLE IF NOT EXISTS rewards (
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    type INTEGER NOT NULL,
    chapterid INTEGER NOT NULL,
    branchid INTEGER NOT NULL,
    conid INTEGER NOT NULL,
    idx INTEGER NOT NULL,
    lineid INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0,
    added INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS rewards_by_user ON rewards (uid, type);
CREATE TABLE IF NOT EXISTS error_reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL,
    added INTEGER NOT NULL,
    report TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS analytics_batches (
    uid INTEGER NOT NULL,
    batch TEXT NOT NULL,
    received INTEGER NOT NULL,
    PRIMARY KEY (uid, batch)
);
CREATE TABLE IF NOT EXISTS analytics_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL,
    received INTEGER NOT NULL,
    ts INTEGER NOT NULL,
    reader TEXT NOT NULL,
    event TEXT NOT NULL,
    vals TEXT NOT NULL,
    ver TEXT NOT NULL,
    channel TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS analytics_events_by_event ON analytics_events (event, ts);
)SQL";

// Plain CREATE TABLE, unlike the SQLite script: a table that already exists makes the step fail
// instead of being adopted. The columns are BIGINT because PostgreSQL's INTEGER has only 32 bits,
// where SQLite's holds 64. rewards has its id from the start here.
const char* kPostgresBase = R"SQL(
CREATE TABLE accounts (
    uid BIGSERIAL PRIMARY KEY,
    username TEXT NOT NULL UNIQUE,
    pwhash TEXT NOT NULL,
    extraslots BIGINT NOT NULL DEFAULT 0,
    created BIGINT NOT NULL
);
CREATE TABLE tokens (
    tokenhash TEXT PRIMARY KEY,
    uid BIGINT NOT NULL REFERENCES accounts(uid),
    expires BIGINT NOT NULL
);
CREATE TABLE reader_state (
    uid BIGINT NOT NULL REFERENCES accounts(uid),
    lineid BIGINT NOT NULL,
    state TEXT NOT NULL,
    PRIMARY KEY (uid, lineid)
);
CREATE TABLE chapter_entry (
    uid BIGINT NOT NULL REFERENCES accounts(uid),
    lineid BIGINT NOT NULL,
    chapterid BIGINT NOT NULL,
    state TEXT NOT NULL,
    PRIMARY KEY (uid, lineid, chapterid)
);
CREATE TABLE save_slots (
    storeid BIGSERIAL PRIMARY KEY,
    uid BIGINT NOT NULL REFERENCES accounts(uid),
    idx BIGINT NOT NULL,
    lineid BIGINT NOT NULL,
    title TEXT NOT NULL,
    cont TEXT NOT NULL,
    bgid BIGINT NOT NULL,
    skyid BIGINT NOT NULL,
    saved BIGINT NOT NULL,
    state TEXT NOT NULL,
    UNIQUE (uid, idx)
);
CREATE TABLE rewards (
    id BIGSERIAL PRIMARY KEY,
    uid BIGINT NOT NULL REFERENCES accounts(uid),
    type BIGINT NOT NULL,
    chapterid BIGINT NOT NULL,
    branchid BIGINT NOT NULL,
    conid BIGINT NOT NULL,
    idx BIGINT NOT NULL,
    lineid BIGINT NOT NULL,
    used BIGINT NOT NULL DEFAULT 0,
    added BIGINT NOT NULL
);
CREATE INDEX rewards_by_user ON rewards (uid, type);
CREATE TABLE error_reports (
    id BIGSERIAL PRIMARY KEY,
    uid BIGINT NOT NULL,
    added BIGINT NOT NULL,
    report TEXT NOT NULL
);
CREATE TABLE analytics_batches (
    uid BIGINT NOT NULL,
    batch TEXT NOT NULL,
    received BIGINT NOT NULL,
    PRIMARY KEY (uid, batch)
);
CREATE TABLE analytics_events (
    id BIGSERIAL PRIMARY KEY,
    uid BIGINT NOT NULL,
    received BIGINT NOT NULL,
    ts BIGINT NOT NULL,
    reader TEXT NOT NULL,
    event TEXT NOT NULL,
    vals TEXT NOT NULL,
    ver TEXT NOT NULL,
    channel TEXT NOT NULL
);
CREATE INDEX analytics_events_by_event ON analytics_events (event, ts);
)SQL";

// Rewards get a key of their own (SQLite's kept its row ids) and a grant key:
// at most one unused credit per reader and grant key, so a confirmation that
// arrives twice, on any server, grants once. Remembered requests and login
// failures move from a server's memory into the store.
const char* kSqliteShared = R"SQL(
CREATE TABLE rewards_v2 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    type INTEGER NOT NULL,
    chapterid INTEGER NOT NULL,
    branchid INTEGER NOT NULL,
    conid INTEGER NOT NULL,
    idx INTEGER NOT NULL,
    lineid INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0,
    added INTEGER NOT NULL,
    grantkey TEXT
);
INSERT INTO rewards_v2 (id, uid, type, chapterid, branchid, conid, idx, lineid, used, added)
    SELECT rowid, uid, type, chapterid, branchid, conid, idx, lineid, used, added FROM rewards;
DROP TABLE rewards;
ALTER TABLE rewards_v2 RENAME TO rewards;
CREATE INDEX rewards_by_user ON rewards (uid, type);
)SQL";

// PostgreSQL's rewards table already has an id, so it needs only the new column, not the rebuild
// SQLite goes through. After this step's first script both kinds have id and grantkey, which
// kShared relies on.
const char* kPostgresShared = R"SQL(
ALTER TABLE rewards ADD COLUMN grantkey TEXT;
)SQL";

// Both kinds from here on.
const char* kShared = R"SQL(
UPDATE rewards SET grantkey = type || ':' || chapterid || ':'
    || (CASE WHEN type IN (5, 6) THEN branchid ELSE -1 END) || ':'
    || (CASE WHEN type IN (3, 4) THEN conid ELSE -1 END) || ':'
    || (CASE WHEN type = 10 THEN lineid ELSE -1 END)
    WHERE used = 0;
UPDATE rewards SET grantkey = NULL WHERE used = 0 AND EXISTS (SELECT 1 FROM rewards r2
    WHERE r2.uid = rewards.uid AND r2.grantkey = rewards.grantkey AND r2.used = 0 AND r2.id < rewards.id);
CREATE UNIQUE INDEX rewards_one_unused ON rewards (uid, grantkey) WHERE used = 0;
CREATE TABLE seen_requests (
    sign TEXT PRIMARY KEY,
    expires BIGINT NOT NULL
);
CREATE INDEX seen_requests_by_expiry ON seen_requests (expires);
CREATE TABLE login_throttle (
    scope TEXT PRIMARY KEY,
    failures BIGINT NOT NULL,
    last BIGINT NOT NULL,
    blocked_until BIGINT NOT NULL
);
CREATE TABLE login_known (
    uid BIGINT NOT NULL,
    addr TEXT NOT NULL,
    seen BIGINT NOT NULL,
    PRIMARY KEY (uid, addr)
);
)SQL";

// Wall-clock time, since the value is stored and read after a restart, when a steady clock's count
// would mean nothing.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
}

// Must list the same versions as the steps in Migrate, in ascending order. If a step 3 were added
// there but not here, the first start would apply and record it, and the next would find 3 above
// Latest() and refuse the database.
const std::vector<int>& Schema::Versions()
{
    static const std::vector<int> versions { 1, 2 };
    return versions;
}

// Takes the last entry, not the largest, which is why the list has to ascend.
int Schema::Latest() { return Versions().back(); }

// Brings the database up to Latest(): takes the lock on PostgreSQL, reads the highest recorded
// version, refuses a newer one, then applies each missing step in its own transaction. With
// nothing missing it changes no data, so it can run at every start.
engine::Status Database::Migrate()
{
    const bool pg = Kind() == eKind::PostgreSQL;
    struct Step {
        int version;
        std::vector<const char*> sql;
    };
    // kShared comes second because it fills grantkey and compares ids. An unused reward of type 5,
    // chapter 12, branch 3 gets "5:12:3:-1:-1". If rows 7 and 9 both have that key for one reader,
    // 9 is set to NULL and 7 keeps it. Both credits survive, since a unique index treats NULLs as
    // distinct, and the index can be built.
    const std::vector<Step> steps {
        { 1, { pg ? kPostgresBase : kSqliteBase } },
        { 2, { pg ? kPostgresShared : kSqliteShared, kShared } },
    };
    // One lease serves the whole run. An advisory lock belongs to its database session, so
    // locking, the transactions and unlocking must all use the same connection.
    auto lease = Connect();
    // Servers starting together against one PostgreSQL migrate one at a time.
    if (pg)
        if (auto st = lease.Exec("SELECT pg_advisory_lock(7210001)"); !st)
            return st;
    // Releases the lock on every way out, early returns included. It is declared after the lease,
    // so it is destroyed first, while the connection is still held, and after the lock succeeded,
    // so it does not unlock what was not taken.
    struct Unlock {
        Lease& lease;
        bool pg;
        ~Unlock()
        {
            if (pg) {
                // An exception leaving a destructor would end the process. Swallowing it loses
                // nothing: PostgreSQL drops a session's advisory locks when the connection goes.
                try {
                    (void)lease.Exec("SELECT pg_advisory_unlock(7210001)");
                } catch (const DatabaseUnavailable&) {
                }
            }
        }
    } unlock { lease, pg };
    // Runs after the lock because two PostgreSQL sessions creating the same table at once can
    // collide even with IF NOT EXISTS.
    if (auto st = lease.Exec("CREATE TABLE IF NOT EXISTS schema_versions (version BIGINT PRIMARY KEY, applied BIGINT NOT NULL)"); !st)
        return st;
    int current = 0;
    {
        // On an empty table MAX still returns one row, holding NULL, which has to read as 0 so
        // that a new database gets every step. The inner block ends the query before the first
        // transaction begins.
        auto q = lease.Prepare("SELECT MAX(version) FROM schema_versions");
        if (q.Step())
            current = static_cast<int>(q.Int(0));
        if (q.Failed())
            return engine::Status::Fail(q.Error());
    }
    // A recorded 3 against a latest of 2 stops here, before any step has touched the tables.
    if (current > Schema::Latest())
        return engine::Status::Fail("its schema is version " + std::to_string(current) + ", newer than this server's "
            + std::to_string(Schema::Latest()) + "; run the storyserver that wrote it or a newer one");
    // A database at version 1 skips the first step and runs only the second. The steps must stay
    // in ascending order, as each builds on the tables the one before it left.
    for (const auto& step : steps) {
        if (step.version <= current)
            continue;
        // One transaction per step: if step 2 fails, step 1 stays committed and the next start
        // resumes at 2. Both databases can roll back CREATE, ALTER and DROP, so a failed step
        // leaves no half-made tables.
        if (auto st = lease.Exec(BeginSql()); !st)
            return st;
        bool ok = true;
        std::string error;
        for (const char* sql : step.sql) {
            if (auto st = lease.Exec(sql); !st) {
                ok = false;
                error = st.Error();
                // The later scripts depend on this one, and PostgreSQL refuses further statements
                // in a failed transaction anyway.
                break;
            }
        }
        if (ok) {
            // The version is recorded in the same transaction as the tables, so one cannot be kept
            // without the other. Recorded separately, a crash in between would make the next start
            // repeat the step and fail on objects that already exist. The block also ends the
            // statement before COMMIT.
            auto mark = lease.Prepare("INSERT INTO schema_versions (version, applied) VALUES (?, ?)");
            mark.Bind(1, step.version).Bind(2, NowMs());
            mark.Step();
            if (mark.Failed()) {
                ok = false;
                error = mark.Error();
            }
        }
        // COMMIT is tried only when every script and the version row went through; otherwise the
        // || skips it and the step is rolled back.
        if (!ok || !lease.Exec("COMMIT")) {
            (void)lease.Exec("ROLLBACK");
            // Later steps are not tried after a failure, so the recorded versions have no gaps and
            // MAX(version) is enough to tell where to resume.
            return engine::Status::Fail("upgrading the schema to version " + std::to_string(step.version) + " failed: " + error);
        }
    }
    return {};
}

} // namespace server
