/*
 * Runs SQL on a single SQLite connection that threads take in turn. Open sets the connection up,
 * Acquire locks the mutex and hands it out, and Release unlocks it. Prepare lends statements from
 * a cache keyed by their SQL text, and a statement's destructor gives its loan back. When
 * preparing, stepping or Exec fails, the codes IsBusy accepts throw DatabaseUnavailable; other
 * errors set the statement's failed flag or come back as a failed Status.
 */
#include "server/SqliteDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>
#include <unordered_map>

namespace server {

namespace {
// Codes that mean "not now" rather than "never": the request is answered busy.
bool IsBusy(int rc)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, SQLITE_BUSY.
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR || primary == SQLITE_FULL;
}

// Waiting for a lock another process holds. A running server takes and
// leaves the write lock many times a second with only moments between its
// requests, so the wait looks again every few milliseconds instead of
// backing off to long sleeps that would keep missing those moments.
struct BusyWait {
    int limitMs = 0;
    std::chrono::steady_clock::time_point since;

    // SQLite calls this while a lock is taken, with tries counting from 0 for each wait. Returning
    // 1 tries the lock again; returning 0 gives up and the call ends with SQLITE_BUSY.
    static int OnBusy(void* self, int tries)
    {
        auto* wait = static_cast<BusyWait*>(self);
        const auto now = std::chrono::steady_clock::now();
        if (tries == 0)
            wait->since = now;
        if (now - wait->since >= std::chrono::milliseconds(wait->limitMs))
            return 0;
        // The first 20 tries sleep 250 microseconds each, about 5 ms together; later ones sleep 2
        // ms.
        std::this_thread::sleep_for(std::chrono::microseconds(tries < 20 ? 250 : 2000));
        return 1;
    }
    // What a "not now" failure says: for a lock, how long it was waited for.
    std::string Text(sqlite3* db, int rc) const
    {
        std::string text = sqlite3_errmsg(db);
        if ((rc & 0xff) == SQLITE_BUSY)
            text += " (another process held it for " + Seconds() + ")";
        return text;
    }
    std::string Seconds() const
    {
        // Rounds to tenths of a second: 5000 ms gives 50 tenths and "5 s", 250 ms gives 3 tenths
        // and "0.3 s".
        const int tenths = (limitMs + 50) / 100;
        return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
    }
};

// A prepared statement kept by its connection for the next use of the same
// SQL; lent to one SqlStatement at a time.
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool lent = false;
};

class SqliteStatement final : public StatementBackend {
public:
    SqliteStatement(sqlite3* db, std::string_view sql, CachedStatement* cached, const BusyWait& wait)
        : mDb(db)
        , mWait(wait)
        , mCached(cached)
    {
        // A free cached statement is reused without preparing. If the entry is still empty, the
        // statement prepared below fills it; if the entry is lent out, the new statement stays
        // outside the cache and is finalized by its destructor.
        if (mCached && mCached->stmt && !mCached->lent) {
            mStmt = mCached->stmt;
            mCached->lent = true;
            return;
        }
        int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &mStmt, nullptr);
        if (rc != SQLITE_OK) {
            mStmt = nullptr;
            mFailed = true;
            // The cache entry is left as it was, so an empty one is prepared afresh at the next
            // use of this SQL.
            mCached = nullptr;
            if (IsBusy(rc))
                throw DatabaseUnavailable(mWait.Text(db, rc));
            return;
        }
        if (mCached && !mCached->stmt) {
            mCached->stmt = mStmt;
            mCached->lent = true;
        } else {
            mCached = nullptr; // the cached one is in use: this one is our own
        }
    }
    ~SqliteStatement() override
    {
        if (!mStmt)
            return;
        if (mCached) {
            // Without the reset, a SELECT not read to its end would keep its read transaction open
            // while it sits in the cache. A reset keeps the bound values, so they are cleared
            // separately.
            sqlite3_reset(mStmt);
            sqlite3_clear_bindings(mStmt);
            mCached->lent = false;
        } else {
            sqlite3_finalize(mStmt);
        }
    }
    bool Prepared() const override { return mStmt != nullptr; }
    void Bind(int index, int64_t value) override
    {
        if (mStmt && sqlite3_bind_int64(mStmt, index, value) != SQLITE_OK)
            mFailed = true;
    }
    void Bind(int index, std::string_view text) override
    {
        if (mStmt && sqlite3_bind_text(mStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            mFailed = true;
    }
    bool Step() override
    {
        if (!mStmt || mFailed)
            return false;
        int rc = sqlite3_step(mStmt);
        // SQLite counts changes per connection, so the number is copied before another statement
        // can overwrite it.
        mChanges = sqlite3_changes(mDb);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            mFailed = true;
            if (IsBusy(rc))
                throw DatabaseUnavailable(mWait.Text(mDb, rc));
        }
        return false;
    }
    bool Failed() const override { return mFailed; }
    std::string Error() const override { return sqlite3_errmsg(mDb); }
    int64_t Int(int column) const override { return sqlite3_column_int64(mStmt, column); }
    std::string Text(int column) const override
    {
        const unsigned char* p = sqlite3_column_text(mStmt, column);
        int n = sqlite3_column_bytes(mStmt, column);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }
    int64_t Changes() const override { return mChanges; }

private:
    sqlite3* mDb;
    // This reference and the cache pointer below lead into the connection, so a statement must be
    // destroyed before its connection.
    const BusyWait& mWait;
    CachedStatement* mCached;
    sqlite3_stmt* mStmt = nullptr;
    bool mFailed = false;
    int64_t mChanges = 0;
};

class SqliteConnection final : public DatabaseConnection {
public:
    SqliteConnection(sqlite3* db, int busyWaitMs)
        : mDb(db)
    {
        mWait.limitMs = busyWaitMs;
        // SQLite keeps the address of mWait, so this object must stay where it is for as long as
        // the connection is open.
        sqlite3_busy_handler(mDb, &BusyWait::OnBusy, &mWait);
    }
    ~SqliteConnection() override
    {
        // Cached statements go first, since sqlite3_close_v2 keeps a connection alive until its
        // last statement is finalized. Entries that never got a statement hold null, which
        // finalize ignores.
        for (auto& [sql, cached] : mCache)
            sqlite3_finalize(cached.stmt);
        sqlite3_close_v2(mDb);
    }
    std::unique_ptr<StatementBackend> Prepare(std::string_view sql) override
    {
        // The stores use a few dozen fixed texts; anything beyond that is not cached.
        auto it = mCache.find(std::string(sql));
        // Once 256 texts are cached, a new one gets no entry and is prepared and finalized at each
        // use; texts already cached are still found.
        if (it == mCache.end() && mCache.size() < 256)
            it = mCache.emplace(std::string(sql), CachedStatement {}).first;
        return std::make_unique<SqliteStatement>(mDb, sql, it == mCache.end() ? nullptr : &it->second, mWait);
    }
    engine::Status Exec(const char* sql) override
    {
        char* error = nullptr;
        int rc = sqlite3_exec(mDb, sql, nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            // The message belongs to SQLite's allocator, so it is copied before it is freed.
            std::string text = error ? error : "SQL error";
            sqlite3_free(error);
            if (IsBusy(rc))
                throw DatabaseUnavailable((rc & 0xff) == SQLITE_BUSY ? mWait.Text(mDb, rc) : text);
            return engine::Status::Fail(text);
        }
        return {};
    }

private:
    sqlite3* mDb;
    BusyWait mWait;
    std::unordered_map<std::string, CachedStatement> mCache; // node-based: entries stay put
};
}

engine::Result<std::unique_ptr<SqliteDatabase>> SqliteDatabase::Open(const std::string& path, int busyWaitMs)
{
    using R = engine::Result<std::unique_ptr<SqliteDatabase>>;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and has to be
        // closed.
        std::string error = raw ? sqlite3_errmsg(raw) : "cannot open";
        sqlite3_close_v2(raw);
        return R::Fail("database " + path + ": " + error);
    }
    std::unique_ptr<SqliteDatabase> db(new SqliteDatabase());
    // The connection now owns the raw handle, so the early returns below close it too.
    db->mConn = std::make_unique<SqliteConnection>(raw, busyWaitMs);
    try {
        // Foreign keys are enforced only on connections that ask for it, so this runs at every
        // open. Exec may return a failure or throw, and both end up as a failed Result.
        for (const char* sql : { "PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", "PRAGMA foreign_keys=ON;" })
            if (auto st = db->mConn->Exec(sql); !st)
                return R::Fail("database " + path + ": " + st.Error());
    } catch (const DatabaseUnavailable& e) {
        return R::Fail("database " + path + ": " + e.what());
    }
    return R(std::move(db));
}

SqliteDatabase::~SqliteDatabase() = default;

DatabaseConnection* SqliteDatabase::Acquire()
{
    // The lock stays held after the return. The same thread must call Release, and must not call
    // Acquire again before that, because the mutex is not recursive.
    mMutex.lock();
    return mConn.get();
}

void SqliteDatabase::Release(DatabaseConnection*) { mMutex.unlock(); }

} // namespace server
