#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

// One value of a statement or a result: SQL NULL, an integer, a real or a text.
using DbValue = std::variant<std::monostate, int64_t, double, std::string>;

// The rows a query answered, with its column names; columns are looked up by name.
class DbReader {
public:
    std::vector<std::string> columns;
    std::vector<std::vector<DbValue>> rows;

    int Column(const std::string& name) const;
    // The value of `name` in row `row` as an integer (0 for NULL or a missing column) or text.
    int64_t GetInt(size_t row, const std::string& name) const;
    std::string GetText(size_t row, const std::string& name) const;
};

// A small wrapper over one SQLite connection. Every value reaches SQLite as a
// bound parameter, never inside the statement's text; table and column names
// are the caller's own constants and must be plain identifiers. A failed
// statement is logged as "执行sql语句" + statement + "报错" + error and
// answers 0 rows or no reader.
class DbAccessHelper {
public:
    static constexpr const char* ROWID = "rowid";

    // Opens `path` in the data directory (a path of its own when absolute).
    explicit DbAccessHelper(const std::string& path);
    ~DbAccessHelper();
    DbAccessHelper(const DbAccessHelper&) = delete;
    DbAccessHelper& operator=(const DbAccessHelper&) = delete;

    bool OpenDb(const std::string& dbName);
    bool IsOpen() const { return mConnection != nullptr; }
    // "CREATE TABLE IF NOT EXISTS name(col type DEAFULT '0',...[,footer])":
    // the text databases on devices already carry, misspelling included.
    bool CreateTable(const std::string& name, const std::vector<std::string>& col, const std::vector<std::string>& colType,
        const std::string& footerText = {});
    // Insert or replace one whole row, the values in column order.
    int InsertInto(const std::string& tableName, const std::vector<DbValue>& values);
    int InsertIntoSingle(const std::string& tableName, const std::string& colName, const DbValue& value);
    int InsertIntoSpecific(const std::string& tableName, const std::vector<std::string>& colnames, const std::vector<DbValue>& values);
    int UpdateInto(const std::string& tableName, const std::vector<std::string>& colNames, const std::vector<DbValue>& colValues,
        const std::string& selectKey, const DbValue& selectValue);
    int Delete(const std::string& tableName, const std::vector<std::string>& colNames, const std::vector<DbValue>& values);
    // "SELECT rowid,* FROM table WHERE a=? AND b=? order by rowid asc"; operators are =, <>, <, <=, >, >=.
    std::optional<DbReader> SelectWhere(const std::string& tableName, const std::vector<std::string>& colNames,
        const std::vector<std::string>& operations, const std::vector<DbValue>& values);
    int64_t GetLastRowID();
    int64_t getCount(const std::string& tableName);
    // A statement of the caller's with its values bound in order.
    std::optional<DbReader> ExecuteCommand(const std::string& commPath, const std::vector<DbValue>& values = {});
    int ExecuteCommandInt(const std::string& commPath, const std::vector<DbValue>& values = {});
    void CloseDatabase();

    const std::string& Path() const { return mPath; }
    // The statement last sent and its reader.
    const std::string& LastCommand() const { return mLastCommand; }
    const std::optional<DbReader>& LastReader() const { return mReader; }

    // A name SQL takes as it is: letters, digits and "_", not starting with a digit.
    static bool IsIdentifier(const std::string& name);

private:
    // Runs one statement; rows are read when `reader` is given. Returns false on any error (logged).
    bool Run(const std::string& sql, const std::vector<DbValue>& values, DbReader* reader, int* changes);
    bool CheckNames(const std::string& table, const std::vector<std::string>& columns);

    sqlite3* mConnection = nullptr;
    std::string mPath;
    std::string mLastCommand;
    std::optional<DbReader> mReader;
};
