/*
 * Wraps one SQLite connection behind helpers that build a statement, bind its values and return
 * either a change count or a DbReader with the rows. The statement helpers end in Run, which
 * prepares, binds, steps and finalizes. Table names, column names and operators have to stand in
 * the SQL text itself, so the building helpers check them first, while values travel as "?"
 * parameters. SelectWhere and ExecuteCommand also keep a copy of their result in mReader, which
 * the next such call or a close clears.
 */
#include "companions/readlog/DbAccessHelper.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

using engine::Log;

namespace {

std::string Join(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

// Gives one placeholder per value: 3 becomes "?,?,?" and 0 an empty text.
std::string Marks(size_t count)
{
    std::vector<std::string> marks(count, "?");
    return Join(marks, ",");
}

// Operators are pasted into the SQL text and cannot be bound, so only this fixed list is accepted.
bool IsOperator(const std::string& op)
{
    for (const char* known : { "=", "<>", "!=", "<", "<=", ">", ">=" })
        if (op == known)
            return true;
    return false;
}

} // namespace

// ---- reader ----

int DbReader::Column(const std::string& name) const
{
    // The comparison ignores ASCII case, as SQLite does for column names. With duplicate names the
    // first column wins.
    for (size_t i = 0; i < columns.size(); ++i)
        if (sqlite3_stricmp(columns[i].c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

int64_t DbReader::GetInt(size_t row, const std::string& name) const
{
    int c = Column(name);
    // A missing column and a row past the end both read as 0, so a caller cannot tell them from a
    // stored 0.
    if (c < 0 || row >= rows.size())
        return 0;
    const DbValue& v = rows[row][static_cast<size_t>(c)];
    if (auto* i = std::get_if<int64_t>(&v))
        return *i;
    // A real loses its fraction, so 2.9 reads as 2.
    if (auto* d = std::get_if<double>(&v))
        return static_cast<int64_t>(*d);
    // Text is read up to the first character that is not part of a number: "12ab" gives 12 and
    // "ab" gives 0.
    if (auto* s = std::get_if<std::string>(&v))
        return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

std::string DbReader::GetText(size_t row, const std::string& name) const
{
    int c = Column(name);
    if (c < 0 || row >= rows.size())
        return {};
    const DbValue& v = rows[row][static_cast<size_t>(c)];
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    if (auto* i = std::get_if<int64_t>(&v))
        return std::to_string(*i);
    // std::to_string writes six decimals, so 1.5 becomes "1.500000".
    if (auto* d = std::get_if<double>(&v))
        return std::to_string(*d);
    return {};
}

// ---- connection ----

DbAccessHelper::DbAccessHelper(const std::string& path) { OpenDb(path); }

DbAccessHelper::~DbAccessHelper() { CloseDatabase(); }

bool DbAccessHelper::IsIdentifier(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    // The ranges are spelled out so that the result does not depend on the locale and non-ASCII
    // bytes are refused. "a_2" passes; "2a" and "a-b" do not.
    return std::all_of(name.begin(), name.end(),
        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool DbAccessHelper::OpenDb(const std::string& dbName)
{
    // An open connection is closed first, so opening again neither leaks the old handle nor leaves
    // its last reader behind.
    CloseDatabase();
    std::filesystem::path path(dbName);
    if (!path.is_absolute())
        path = std::filesystem::path(engine::Paths::PersistentDataPath()) / dbName;
    mPath = path.string();
    // Serialized threading, as the platform is asked for on phones.
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(mPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails. It carries the error text and
    // still has to be closed; without a handle the text comes from the result code.
    if (rc != SQLITE_OK) {
        Log::Error(std::string("连接数据库失败:") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        if (db)
            sqlite3_close(db);
        return false;
    }
    // A statement that meets a lock held by another connection retries for up to 2000 ms before it
    // fails as busy.
    sqlite3_busy_timeout(db, 2000);
    // The member is set only after success, so IsOpen and the check in Run never see a half-opened
    // handle.
    mConnection = db;
    Log::Info("连接数据库成功!");
    return true;
}

// Can be called repeatedly: the destructor and OpenDb both come through here, and without a
// connection only the reader is cleared.
void DbAccessHelper::CloseDatabase()
{
    mReader.reset();
    if (!mConnection)
        return;
    sqlite3_close_v2(mConnection);
    mConnection = nullptr;
    Log::Info("关闭数据库!");
}

// Logs the refusal itself, so callers just return their empty result. An empty column list leaves
// only the table name to check.
bool DbAccessHelper::CheckNames(const std::string& table, const std::vector<std::string>& columns)
{
    bool ok = IsIdentifier(table);
    for (const auto& c : columns)
        ok = ok && IsIdentifier(c);
    if (!ok)
        Log::Error("执行sql语句" + table + "报错" + "表名或列名不合法");
    return ok;
}

// Runs the first statement in the text. The reader may hold part of the rows when this returns
// false, so callers must test the result before using it.
bool DbAccessHelper::Run(const std::string& sql, const std::vector<DbValue>& values, DbReader* reader, int* changes)
{
    mLastCommand = sql;
    // Zeroed before anything can fail, so callers may return the count without looking at the
    // result of Run.
    if (changes)
        *changes = 0;
    auto fail = [&](const std::string& error) {
        Log::Error("执行sql语句" + sql + "报错" + error);
        return false;
    };
    if (!mConnection)
        return fail("数据库没有打开");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(mConnection, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
        return fail(sqlite3_errmsg(mConnection));
    // Finalizes the statement on every return below. The error text is read before this destructor
    // runs, while it still belongs to the failed call.
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize { stmt };
    // SQLite would treat an unbound parameter as NULL without complaint, so a wrong number of
    // values is refused here.
    if (static_cast<int>(values.size()) != sqlite3_bind_parameter_count(stmt))
        return fail("参数个数不对");
    for (size_t i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
        const int at = static_cast<int>(i) + 1;
        const DbValue& v = values[i];
        int rc = SQLITE_OK;
        if (auto* n = std::get_if<int64_t>(&v))
            rc = sqlite3_bind_int64(stmt, at, *n);
        else if (auto* d = std::get_if<double>(&v))
            rc = sqlite3_bind_double(stmt, at, *d);
        else if (auto* s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(stmt, at);
        if (rc != SQLITE_OK)
            return fail(sqlite3_errmsg(mConnection));
    }
    // Column names are taken before the first step, so a query with no rows still reports its
    // columns.
    if (reader) {
        reader->columns.clear();
        reader->rows.clear();
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            reader->columns.emplace_back(sqlite3_column_name(stmt, c));
    }
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return fail(sqlite3_errmsg(mConnection));
        // Without a reader the rows are dropped, but stepping goes on until the statement is done.
        if (!reader)
            continue;
        std::vector<DbValue> row;
        const int count = sqlite3_column_count(stmt);
        row.reserve(static_cast<size_t>(count));
        for (int c = 0; c < count; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(stmt, c))); break;
            case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(stmt, c)); break;
            case SQLITE_NULL: row.emplace_back(std::monostate {}); break;
            default: {
                // Text and blobs both land here. The text is fetched before its length because
                // that call may convert the value, and the byte count must describe the converted
                // form. The explicit length keeps embedded zero bytes.
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.emplace_back(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
            }
            }
        }
        reader->rows.push_back(std::move(row));
    }
    // SQLite reports the rows of the latest INSERT, UPDATE or DELETE and leaves the number alone
    // for other statements, so a count is meaningful only for those three. A row removed by a
    // replace is not counted.
    if (changes)
        *changes = sqlite3_changes(mConnection);
    return true;
}

// ---- statements ----

bool DbAccessHelper::CreateTable(const std::string& name, const std::vector<std::string>& col,
    const std::vector<std::string>& colType, const std::string& footerText)
{
    if (!CheckNames(name, col) || col.size() != colType.size())
        return false;
    std::vector<std::string> parts;
    for (size_t i = 0; i < col.size(); ++i)
        parts.push_back(col[i] + " " + colType[i] + " DEAFULT '0'");
    // The footer goes into the text unchecked, so it must be a constant of the caller. An existing
    // table keeps its shape, whatever columns are passed here.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + name + "(" + Join(parts, ",") + (footerText.empty() ? "" : "," + footerText) + ")";
    return Run(sql, {}, nullptr, nullptr);
}

int DbAccessHelper::InsertInto(const std::string& tableName, const std::vector<DbValue>& values)
{
    if (!CheckNames(tableName, {}))
        return 0;
    int changes = 0;
    // No column names are given, so the number of values must equal the number of columns or
    // SQLite rejects the statement. A new row and a replaced one both return 1.
    Run("INSERT OR REPLACE INTO " + tableName + " VALUES (" + Marks(values.size()) + ")", values, nullptr, &changes);
    return changes;
}

int DbAccessHelper::InsertIntoSingle(const std::string& tableName, const std::string& colName, const DbValue& value)
{
    return InsertIntoSpecific(tableName, { colName }, { value });
}

int DbAccessHelper::InsertIntoSpecific(const std::string& tableName, const std::vector<std::string>& colnames,
    const std::vector<DbValue>& values)
{
    if (!CheckNames(tableName, colnames) || colnames.size() != values.size())
        return 0;
    int changes = 0;
    // This is a plain INSERT: a duplicate key fails, is logged and returns 0, whereas InsertInto
    // replaces the row.
    Run("INSERT INTO " + tableName + "(" + Join(colnames, ",") + ") VALUES (" + Marks(values.size()) + ")", values, nullptr, &changes);
    return changes;
}

int DbAccessHelper::UpdateInto(const std::string& tableName, const std::vector<std::string>& colNames,
    const std::vector<DbValue>& colValues, const std::string& selectKey, const DbValue& selectValue)
{
    if (!CheckNames(tableName, colNames) || !IsIdentifier(selectKey) || colNames.size() != colValues.size())
        return 0;
    std::vector<std::string> sets;
    for (const auto& c : colNames)
        sets.push_back(c + "=?");
    // Values must follow the order of the marks, so the key's value comes last: columns a and b
    // with key k give "SET a=?,b=? WHERE k=?" and three values.
    std::vector<DbValue> values = colValues;
    values.push_back(selectValue);
    int changes = 0;
    Run("UPDATE " + tableName + " SET " + Join(sets, ",") + " WHERE " + selectKey + "=?", values, nullptr, &changes);
    return changes;
}

int DbAccessHelper::Delete(const std::string& tableName, const std::vector<std::string>& colNames, const std::vector<DbValue>& values)
{
    if (!CheckNames(tableName, colNames) || colNames.size() != values.size())
        return 0;
    Log::Info("开始删除");
    std::vector<std::string> where;
    for (const auto& c : colNames)
        where.push_back(c + "=?");
    int changes = 0;
    // With no columns there is no WHERE part, and every row of the table is deleted.
    Run("DELETE FROM " + tableName + (where.empty() ? "" : " WHERE " + Join(where, " AND ")), values, nullptr, &changes);
    return changes;
}

std::optional<DbReader> DbAccessHelper::SelectWhere(const std::string& tableName, const std::vector<std::string>& colNames,
    const std::vector<std::string>& operations, const std::vector<DbValue>& values)
{
    // Cleared before the checks, so a refused or failed query does not leave an older result in
    // LastReader.
    mReader.reset();
    if (!CheckNames(tableName, colNames) || colNames.size() != operations.size() || colNames.size() != values.size()
        || !std::all_of(operations.begin(), operations.end(), IsOperator)) {
        Log::Error("执行sql语句SELECT " + tableName + "报错条件不合法");
        return std::nullopt;
    }
    std::vector<std::string> where;
    for (size_t i = 0; i < colNames.size(); ++i)
        where.push_back(colNames[i] + operations[i] + "?");
    // "*" does not include the rowid, so it is asked for by name and becomes the first column.
    std::string sql = std::string("SELECT ") + ROWID + ",* FROM " + tableName + (where.empty() ? "" : " WHERE " + Join(where, " AND "))
        + " order by " + ROWID + " asc";
    DbReader reader;
    if (!Run(sql, values, &reader, nullptr))
        return std::nullopt;
    mReader = std::move(reader);
    return mReader;
}

// The value belongs to this connection and is 0 until it has inserted a row. The local reader
// leaves LastReader untouched.
int64_t DbAccessHelper::GetLastRowID()
{
    DbReader reader;
    if (!Run("select last_insert_rowid()", {}, &reader, nullptr) || reader.rows.empty())
        return 0;
    auto* v = std::get_if<int64_t>(&reader.rows[0][0]);
    return v ? *v : 0;
}

// A failed query also gives 0, so 0 alone does not prove that the table is empty.
int64_t DbAccessHelper::getCount(const std::string& tableName)
{
    DbReader reader;
    if (!CheckNames(tableName, {}) || !Run("SELECT COUNT(*) FROM " + tableName, {}, &reader, nullptr) || reader.rows.empty())
        return 0;
    auto* v = std::get_if<int64_t>(&reader.rows[0][0]);
    return v ? *v : 0;
}

// The text is run as it stands, without a name check, so variable data belongs in the values. No
// reader means the statement failed; a reader without rows means nothing matched.
std::optional<DbReader> DbAccessHelper::ExecuteCommand(const std::string& commPath, const std::vector<DbValue>& values)
{
    mReader.reset();
    DbReader reader;
    if (!Run(commPath, values, &reader, nullptr))
        return std::nullopt;
    mReader = std::move(reader);
    return mReader;
}

// Returns 0 both when the statement fails and when it changes no row; only the log tells them
// apart.
int DbAccessHelper::ExecuteCommandInt(const std::string& commPath, const std::vector<DbValue>& values)
{
    int changes = 0;
    Run(commPath, values, nullptr, &changes);
    return changes;
}
