#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Database.h"

namespace server {

// PostgreSQL through libpq: a pool of connections opened on demand. A lost
// connection is dropped when it is handed back; the next request opens a new
// one, so the server recovers by itself once the database is back.
class PostgresDatabase final : public Database {
public:
    static engine::Result<std::unique_ptr<PostgresDatabase>> Open(const std::string& address, const Options& options);
    ~PostgresDatabase() override;
    eKind Kind() const override { return eKind::PostgreSQL; }
    void LockReader(Lease& lease, int uid) override;

protected:
    DatabaseConnection* Acquire() override;
    void Release(DatabaseConnection* conn) override;
    const char* BeginSql() const override { return "BEGIN"; }

private:
    PostgresDatabase() = default;
    std::unique_ptr<DatabaseConnection> Connect();

    std::string mAddress;
    int mPoolSize = 8;
    std::mutex mMutex;
    std::condition_variable mFreed;
    std::vector<std::unique_ptr<DatabaseConnection>> mIdle;
    int mOpen = 0; // idle and lent
};

} // namespace server
