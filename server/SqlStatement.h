#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// One prepared statement; values only ever enter SQL through Bind.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, std::string_view sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool Prepared() const { return mStmt != nullptr; }
    SqlStatement& Bind(int index, int64_t value);
    SqlStatement& Bind(int index, std::string_view text);
    // True while a row is available; false at the end or on an error (see Failed).
    bool Step();
    bool Failed() const { return mFailed; }
    std::string Error() const;
    int64_t Int(int column) const;
    std::string Text(int column) const;

private:
    sqlite3* mDb;
    sqlite3_stmt* mStmt = nullptr;
    bool mFailed = false;
};

} // namespace server
