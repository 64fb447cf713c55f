#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace server {

// Thrown when the database cannot be reached or gives up on a statement for
// reasons of load (locked, connection lost, serialisation failure): the
// request answers "server busy" and its transaction is rolled back whole.
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a store's statement does on one kind of database.
class StatementBackend {
public:
    virtual ~StatementBackend() = default;
    virtual bool Prepared() const = 0;
    virtual void Bind(int index, int64_t value) = 0;
    virtual void Bind(int index, std::string_view text) = 0;
    virtual bool Step() = 0;
    virtual bool Failed() const = 0;
    virtual std::string Error() const = 0;
    virtual int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual int64_t Changes() const = 0;
};

// One prepared statement; values only ever enter SQL through Bind. The SQL is
// written once for every database: "?" or "?N" placeholders, standard
// upserts (ON CONFLICT), RETURNING for generated keys.
class SqlStatement {
public:
    explicit SqlStatement(std::unique_ptr<StatementBackend> backend)
        : mBackend(std::move(backend))
    {
    }
    SqlStatement(SqlStatement&&) noexcept = default;
    SqlStatement& operator=(SqlStatement&&) noexcept = default;

    bool Prepared() const { return mBackend->Prepared(); }
    SqlStatement& Bind(int index, int64_t value)
    {
        mBackend->Bind(index, value);
        return *this;
    }
    SqlStatement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    SqlStatement& Bind(int index, std::string_view text)
    {
        mBackend->Bind(index, text);
        return *this;
    }
    SqlStatement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    SqlStatement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    // True while a row is available; false at the end or on an error (see Failed).
    bool Step() { return mBackend->Step(); }
    bool Failed() const { return mBackend->Failed(); }
    std::string Error() const { return mBackend->Error(); }
    int64_t Int(int column) const { return mBackend->Int(column); }
    std::string Text(int column) const { return mBackend->Text(column); }
    // Rows the statement inserted, changed or removed (after its last Step).
    int64_t Changes() const { return mBackend->Changes(); }
    // Ends a statement whose rows are not all read (a RETURNING insert) before
    // its transaction commits; nothing else may be called on it afterwards.
    void Close() { mBackend.reset(); }

private:
    std::unique_ptr<StatementBackend> mBackend;
};

} // namespace server
