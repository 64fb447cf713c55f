#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "server/SqlStatement.h"

namespace server {

// One open connection of a database kind.
class DatabaseConnection {
public:
    virtual ~DatabaseConnection() = default;
    virtual std::unique_ptr<StatementBackend> Prepare(std::string_view sql) = 0;
    // For fixed statements without values (schema, transactions); several may
    // be separated by ";". Throws DatabaseUnavailable when the connection is gone.
    virtual engine::Status Exec(const char* sql) = 0;
    // A statement whose only answer is done or failed (opening a transaction
    // or a savepoint, taking a lock): a connection may hold it back and send
    // it with the next statement, saving a round trip. Its failure throws
    // DatabaseUnavailable ("what: why"), at the latest from that next statement.
    virtual void Defer(std::string_view sql, const std::vector<std::string>& values, const std::string& what);
    // Ends a savepoint, keeping what was done inside it; false when that failed.
    virtual bool ReleaseSavepoint(const std::string& name) { return static_cast<bool>(Exec(("RELEASE " + name).c_str())); }
};

struct DatabaseOptions {
    int pool = 16; // PostgreSQL connections per server
    // SQLite: how long a statement waits for a lock another process holds
    // (a running server between its requests) before the database counts
    // as busy.
    int busyWaitMs = 5000;
};

// The server's store: every account, reading state, save, reward, analytics
// line, remembered request and login failure. Two kinds behind one face:
// SQLite (one file, WAL mode, one connection shared by the request threads)
// and PostgreSQL (a pool of connections; several servers may share it).
// The schema is the same on both and versioned by migrations (see Schema.cpp).
class Database {
public:
    enum class eKind { SQLite, PostgreSQL };
    using Options = DatabaseOptions;
    // "sqlite:PATH", a bare file path (SQLite), or "postgresql://…" /
    // "postgres://…" (libpq's URI; a password only in the settings file or
    // the PGPASSFILE). Opens, then brings the schema up to date; refuses a
    // database whose schema is newer than this server.
    static engine::Result<std::unique_ptr<Database>> Open(const std::string& address, const Options& options = {});
    // The address for messages and logs: a password in it shown as "***".
    static std::string Redacted(const std::string& address);
    // True when the address carries a password (it must then not come from the command line).
    static bool HasPassword(const std::string& address);

    virtual ~Database() = default;
    virtual eKind Kind() const = 0;

    // One connection for a few statements of this thread. Inside a
    // Transaction of this thread it is that transaction's connection.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        SqlStatement Prepare(std::string_view sql);
        engine::Status Exec(const char* sql);
        // See DatabaseConnection::Defer.
        void Defer(std::string_view sql, const std::vector<std::string>& values, const std::string& what);
        bool ReleaseSavepoint(const std::string& name) { return mConn->ReleaseSavepoint(name); }

    private:
        friend class Database;
        Lease(Database* db, DatabaseConnection* conn, bool owned)
            : mDb(db)
            , mConn(conn)
            , mOwned(owned)
        {
        }
        Database* mDb;
        DatabaseConnection* mConn;
        bool mOwned;
    };
    Lease Connect();

    // Everything this thread does on the database until Commit is one
    // transaction: a request that changes several rows applies all or none.
    // Leaving without Commit (an error, an exception) rolls it back. A
    // transaction begun inside another is a savepoint of it.
    class Transaction {
    public:
        Transaction(Transaction&& other) noexcept;
        Transaction& operator=(Transaction&&) = delete;
        ~Transaction();
        // False (and rolled back) when the commit failed.
        bool Commit();
        Lease& Connection() { return mLease; }

    private:
        friend class Database;
        Transaction(Lease lease, int depth)
            : mLease(std::move(lease))
            , mDepth(depth)
        {
        }
        void End(bool commit);
        Lease mLease;
        int mDepth;
        bool mDone = false;
        bool mCommitted = false;
    };
    Transaction Begin();

    // Inside a transaction: requests of this reader on any server that shares
    // this database wait until it ends.
    virtual void LockReader(Lease& lease, int uid) = 0;

protected:
    // Blocks until a connection is free; throws DatabaseUnavailable when none can be had.
    virtual DatabaseConnection* Acquire() = 0;
    virtual void Release(DatabaseConnection* conn) = 0;
    virtual const char* BeginSql() const = 0;
    // Brings the schema to the server's version (Schema.cpp).
    engine::Status Migrate();
};

} // namespace server
