#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "server/SqlStatement.h"

struct sqlite3;

namespace server {

// The server's SQLite database in WAL mode. One connection shared by the
// request threads; Lock() serialises its use (a request holds it for a few
// statements only, so a pool would not pay for itself at this load).
class Database {
public:
    static engine::Result<std::unique_ptr<Database>> Open(const std::string& path);
    ~Database();

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mMutex); }
    SqlStatement Prepare(std::string_view sql) { return SqlStatement(mDb, sql); }
    // For fixed statements without values (schema, transactions).
    engine::Status Exec(const char* sql);

private:
    Database() = default;
    sqlite3* mDb = nullptr;
    std::mutex mMutex;
};

} // namespace server
