/*
 * Carries one SQLite statement from preparing to finalizing. A failed prepare or bind is
 * remembered, and Step then returns false without running anything, so a chain of Bind calls needs
 * only one check at the end.
 */
#include "server/SqlStatement.h"

#include <sqlite3.h>

namespace server {

SqlStatement::SqlStatement(sqlite3* db, std::string_view sql)
    : mDb(db)
{
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &mStmt, nullptr) != SQLITE_OK) {
        mStmt = nullptr;
        mFailed = true;
    }
}

SqlStatement::~SqlStatement()
{
    if (mStmt)
        sqlite3_finalize(mStmt);
}

SqlStatement& SqlStatement::Bind(int index, int64_t value)
{
    if (mStmt && sqlite3_bind_int64(mStmt, index, value) != SQLITE_OK)
        mFailed = true;
    return *this;
}

SqlStatement& SqlStatement::Bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before Step.
    if (mStmt && sqlite3_bind_text(mStmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        mFailed = true;
    return *this;
}

bool SqlStatement::Step()
{
    if (!mStmt || mFailed)
        return false;
    int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        mFailed = true;
    return false;
}

std::string SqlStatement::Error() const { return sqlite3_errmsg(mDb); }

int64_t SqlStatement::Int(int column) const { return sqlite3_column_int64(mStmt, column); }

std::string SqlStatement::Text(int column) const
{
    // The text is fetched before its length, so the length counts the converted UTF-8 bytes. An
    // SQL NULL comes back as an empty string.
    const unsigned char* p = sqlite3_column_text(mStmt, column);
    int n = sqlite3_column_bytes(mStmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

} // namespace server
