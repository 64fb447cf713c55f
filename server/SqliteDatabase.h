#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "server/Database.h"

struct sqlite3;

namespace server {

// The embedded store: one SQLite file in WAL mode and one connection shared
// by the request threads, used by one thread at a time (a request holds it
// for a few statements or its transaction).
class SqliteDatabase final : public Database {
public:
    // `busyWaitMs`: how long a statement waits for a lock held by another
    // process before it throws DatabaseUnavailable.
    static engine::Result<std::unique_ptr<SqliteDatabase>> Open(const std::string& path, int busyWaitMs = 5000);
    ~SqliteDatabase() override;
    eKind Kind() const override { return eKind::SQLite; }
    // One process holds the file: the server's own reader locks suffice.
    void LockReader(Lease&, int) override { }

protected:
    DatabaseConnection* Acquire() override;
    void Release(DatabaseConnection* conn) override;
    const char* BeginSql() const override { return "BEGIN IMMEDIATE"; }

private:
    SqliteDatabase() = default;
    std::unique_ptr<DatabaseConnection> mConn;
    std::mutex mMutex;
};

} // namespace server
