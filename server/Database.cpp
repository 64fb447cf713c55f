/*
 * Opens a database by its address and manages which connection a thread works on. The thread-local
 * tTx ties it together: Begin records the transaction's connection there, Connect and nested
 * Begins borrow it, and End resets it. A lease that acquired a connection gives it back when
 * destroyed, a borrowed one does not. A transaction must therefore end on the thread that began
 * it, inner ones before outer ones.
 */
#include "server/Database.h"

#include <string>

#include "server/PostgresDatabase.h"
#include "server/SqliteDatabase.h"

namespace server {

namespace {
// The transaction this thread has open, if any.
struct ThreadTransaction {
    Database* db = nullptr;
    // Borrowed: the lease of the outermost Transaction owns it. depth is 1 for that transaction
    // and 2 or more inside savepoints.
    DatabaseConnection* conn = nullptr;
    int depth = 0;
};
thread_local ThreadTransaction tTx;

bool IsPostgres(const std::string& address)
{
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

// Where the user-information part of a URI ("user:password@") is, if any.
bool FindUserInfo(const std::string& address, size_t& begin, size_t& end)
{
    size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return false;
    begin = scheme + 3;
    size_t slash = address.find_first_of("/?", begin);
    // Searching back from the first "/" or "?" ignores an "@" in later parts. If "u:pw@h/db"
    // follows the scheme, begin is at "u" and end at "@".
    size_t at = address.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at == std::string::npos || at < begin)
        return false;
    end = at;
    return true;
}
}

engine::Result<std::unique_ptr<Database>> Database::Open(const std::string& address, const Options& options)
{
    using R = engine::Result<std::unique_ptr<Database>>;
    std::unique_ptr<Database> db;
    if (IsPostgres(address)) {
        auto pg = PostgresDatabase::Open(address, options);
        if (!pg)
            return R::Fail(pg.Error());
        db = std::move(pg).Value();
    } else {
        // "sqlite:data.db" and "data.db" both give the path "data.db"; a "://" still left in it
        // means an unknown kind of address.
        std::string path = address.rfind("sqlite:", 0) == 0 ? address.substr(7) : address;
        if (path.empty() || path.find("://") != std::string::npos)
            return R::Fail("database must be sqlite:PATH or postgresql://HOST/NAME, not " + Redacted(address));
        auto lite = SqliteDatabase::Open(path, options.busyWaitMs);
        if (!lite)
            return R::Fail(lite.Error());
        db = std::move(lite).Value();
    }
    // Migrate can fail by status or by exception; the caller of Open sees either as a failed
    // Result.
    try {
        if (auto st = db->Migrate(); !st)
            return R::Fail("database " + Redacted(address) + ": " + st.Error());
    } catch (const DatabaseUnavailable& e) {
        return R::Fail("database " + Redacted(address) + ": " + e.what());
    }
    return R(std::move(db));
}

std::string Database::Redacted(const std::string& address)
{
    std::string out = address;
    size_t begin = 0, end = 0;
    if (FindUserInfo(out, begin, end)) {
        // "u:pw@h" becomes "u:***@h"; without a colon before the "@" there is no password to hide.
        size_t colon = out.find(':', begin);
        if (colon != std::string::npos && colon < end)
            out = out.substr(0, colon + 1) + "***" + out.substr(end);
    }
    // "?password=…" among the address's parameters.
    for (size_t at = out.find("password="); at != std::string::npos; at = out.find("password=", at + 1)) {
        // 9 is the length of "password=". The value runs to the next "&" or the end, so
        // "password=x&a=1" becomes "password=***&a=1".
        size_t value = at + 9, stop = out.find('&', value);
        out.replace(value, (stop == std::string::npos ? out.size() : stop) - value, "***");
    }
    return out;
}

bool Database::HasPassword(const std::string& address)
{
    if (address.find("password=") != std::string::npos)
        return true;
    size_t begin = 0, end = 0;
    if (!FindUserInfo(address, begin, end))
        return false;
    size_t colon = address.find(':', begin);
    return colon != std::string::npos && colon < end;
}

// ---- Lease ----

Database::Lease::Lease(Lease&& other) noexcept
    : mDb(other.mDb)
    , mConn(other.mConn)
    , mOwned(other.mOwned)
{
    // Emptied so that the connection is released once, by the new lease.
    other.mConn = nullptr;
    other.mOwned = false;
}

Database::Lease::~Lease()
{
    if (mOwned && mConn)
        mDb->Release(mConn);
}

SqlStatement Database::Lease::Prepare(std::string_view sql) { return SqlStatement(mConn->Prepare(sql)); }

engine::Status Database::Lease::Exec(const char* sql) { return mConn->Exec(sql); }

void Database::Lease::Defer(std::string_view sql, const std::vector<std::string>& values, const std::string& what)
{
    mConn->Defer(sql, values, what);
}

void DatabaseConnection::Defer(std::string_view sql, const std::vector<std::string>& values, const std::string& what)
{
    // At once, where a connection has no round trips to save.
    if (values.empty()) {
        if (auto st = Exec(std::string(sql).c_str()); !st)
            throw DatabaseUnavailable(what + ": " + st.Error());
        return;
    }
    auto q = Prepare(sql);
    for (size_t i = 0; i < values.size(); ++i)
        q->Bind(static_cast<int>(i + 1), values[i]);
    q->Step();
    if (q->Failed())
        throw DatabaseUnavailable(what + ": " + q->Error());
}

Database::Lease Database::Connect()
{
    // Joining the open transaction lets the statements see its uncommitted rows without a second
    // connection.
    if (tTx.db == this)
        return Lease(this, tTx.conn, false);
    return Lease(this, Acquire(), true);
}

// ---- Transaction ----

Database::Transaction Database::Begin()
{
    if (tTx.db == this) {
        int depth = tTx.depth + 1;
        Lease lease(this, tTx.conn, false);
        lease.Defer("SAVEPOINT sp" + std::to_string(depth), {}, "cannot open a savepoint");
        tTx.depth = depth;
        return Transaction(std::move(lease), depth);
    }
    Lease lease(this, Acquire(), true);
    // tTx is set after Defer has returned: if it throws, the thread is not left inside a
    // transaction that never began, and the lease gives the connection back.
    lease.Defer(BeginSql(), {}, "cannot begin a transaction");
    tTx = { this, lease.mConn, 1 };
    return Transaction(std::move(lease), 1);
}

Database::Transaction::Transaction(Transaction&& other) noexcept
    : mLease(std::move(other.mLease))
    , mDepth(other.mDepth)
    , mDone(other.mDone)
{
    other.mDone = true;
}

Database::Transaction::~Transaction()
{
    // An exception must not leave a destructor, as that would end the process. mLease is destroyed
    // after this body, so the rollback still has its connection.
    if (!mDone) {
        try {
            End(false);
        } catch (const DatabaseUnavailable&) {
            // The connection is gone; so is the transaction.
        }
    }
}

bool Database::Transaction::Commit()
{
    if (mDone)
        return false;
    End(true);
    return mCommitted;
}

void Database::Transaction::End(bool commit)
{
    // Marked done, and tTx reset, before any SQL runs: if Exec throws, the destructor does not try
    // again and the thread no longer points at this connection.
    mDone = true;
    bool outer = mDepth == 1;
    if (outer)
        tTx = {};
    else
        tTx.depth = mDepth - 1;
    std::string sp = "sp" + std::to_string(mDepth);
    if (commit) {
        mCommitted = outer ? static_cast<bool>(mLease.Exec("COMMIT")) : mLease.ReleaseSavepoint(sp);
        if (mCommitted)
            return;
    }
    // Reached by a plain rollback and by a failed commit. ROLLBACK TO leaves the savepoint itself
    // in place, so RELEASE has to follow.
    if (outer)
        (void)mLease.Exec("ROLLBACK");
    else
        (void)mLease.Exec(("ROLLBACK TO " + sp + "; RELEASE " + sp).c_str());
}

} // namespace server
