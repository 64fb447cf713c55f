#include "server/PostgresDatabase.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

namespace server {

namespace {
// Store SQL uses "?" and "?N" placeholders; PostgreSQL numbers them "$N".
std::string Placeholders(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size() + 8);
    int next = 0;
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (c == '\'')
            quoted = !quoted;
        if (c != '?' || quoted) {
            out += c;
            continue;
        }
        size_t j = i + 1;
        while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9')
            ++j;
        if (j > i + 1) {
            out += '$';
            out.append(sql.substr(i + 1, j - i - 1));
            i = j - 1;
        } else {
            out += '$' + std::to_string(++next);
        }
    }
    return out;
}

// SQLSTATE classes that mean "not now": connection problems (08), the server
// shutting down or restarting (57P), too many connections (53300), and
// serialisation failures and deadlocks (40001, 40P01).
bool IsTransient(const char* state)
{
    if (!state)
        return false;
    std::string_view s(state);
    return s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0 || s == "53300" || s == "40001" || s == "40P01";
}

std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

class PgConnection;

class PgStatement final : public StatementBackend {
public:
    PgStatement(PgConnection& conn, std::string_view sql)
        : mConn(conn)
        , mSql(Placeholders(sql))
    {
    }
    ~PgStatement() override
    {
        if (mResult)
            PQclear(mResult);
    }
    bool Prepared() const override { return !mFailed; }
    void Bind(int index, int64_t value) override { Set(index, std::to_string(value)); }
    void Bind(int index, std::string_view text) override { Set(index, std::string(text)); }
    bool Step() override;
    bool Failed() const override { return mFailed; }
    std::string Error() const override { return mError; }
    int64_t Int(int column) const override
    {
        if (!mResult || mRow < 0 || mRow >= mRows || PQgetisnull(mResult, mRow, column))
            return 0;
        return std::strtoll(PQgetvalue(mResult, mRow, column), nullptr, 10);
    }
    std::string Text(int column) const override
    {
        if (!mResult || mRow < 0 || mRow >= mRows || PQgetisnull(mResult, mRow, column))
            return {};
        return std::string(PQgetvalue(mResult, mRow, column), static_cast<size_t>(PQgetlength(mResult, mRow, column)));
    }
    int64_t Changes() const override { return mChanges; }

private:
    void Set(int index, std::string value)
    {
        if (index < 1 || index > 64) {
            mFailed = true;
            return;
        }
        if (mValues.size() < static_cast<size_t>(index))
            mValues.resize(static_cast<size_t>(index));
        mValues[static_cast<size_t>(index - 1)] = std::move(value);
    }
    void Run();

    PgConnection& mConn;
    std::string mSql;
    std::vector<std::optional<std::string>> mValues;
    PGresult* mResult = nullptr;
    bool mRan = false;
    bool mFailed = false;
    std::string mError;
    int mRow = -1;
    int mRows = 0;
    int64_t mChanges = 0;
};

class PgConnection final : public DatabaseConnection {
public:
    explicit PgConnection(PGconn* conn)
        : mConn(conn)
    {
    }
    ~PgConnection() override { PQfinish(mConn); }
    std::unique_ptr<StatementBackend> Prepare(std::string_view sql) override
    {
        return std::make_unique<PgStatement>(*this, sql);
    }
    engine::Status Exec(const char* sql) override
    {
        PGresult* r = nullptr;
        if (!mDeferred.empty() && !std::strchr(sql, ';')) {
            // One statement: it goes in the same round trip as those held back.
            r = Pipelined([&] { return PQsendQueryParams(mConn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0); });
        } else {
            // Several statements in one text are not for a pipeline: those held back go first.
            SendDeferred();
            r = PQexec(mConn, sql);
        }
        auto status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            PQclear(r);
            return {};
        }
        std::string error = Trimmed(PQresultErrorMessage(r));
        if (error.empty())
            error = Trimmed(PQerrorMessage(mConn));
        bool transient = IsTransient(PQresultErrorField(r, PG_DIAG_SQLSTATE)) || !Healthy();
        PQclear(r);
        if (transient)
            throw DatabaseUnavailable(error);
        return engine::Status::Fail(error);
    }
    void Defer(std::string_view sql, const std::vector<std::string>& values, const std::string& what) override
    {
        mDeferred.push_back({ Placeholders(sql), values, what });
    }
    bool ReleaseSavepoint(const std::string& name) override
    {
        // In a transaction where nothing failed, the release of a savepoint
        // cannot fail: it travels with the next statement. Otherwise the
        // caller must learn at once that the work inside it is lost.
        if (Healthy() && PQtransactionStatus(mConn) == PQTRANS_INTRANS) {
            mDeferred.push_back({ "RELEASE " + name, {}, "cannot release a savepoint" });
            return true;
        }
        return static_cast<bool>(Exec(("RELEASE " + name).c_str()));
    }
    // Sends what was held back, alone (before a statement that cannot join it).
    void SendDeferred()
    {
        if (mDeferred.empty())
            return;
        PGresult* r = Pipelined({});
        if (r)
            PQclear(r);
    }
    // Forgets what was held back: nothing of it reached the database (a
    // connection handed back without ending its transaction).
    void DropDeferred() { mDeferred.clear(); }
    bool HoldsBack() const { return !mDeferred.empty(); }
    // The statements held back, then the one `send` sends (if any), in one
    // round trip; the result of that last one. Throws DatabaseUnavailable
    // when one held back failed (the last one did not run then).
    PGresult* Pipelined(const std::function<int()>& send);
    bool Healthy() const { return !mBroken && PQstatus(mConn) == CONNECTION_OK; }
    bool Idle() const { return PQtransactionStatus(mConn) == PQTRANS_IDLE; }
    // The name of the server-side prepared statement for this SQL (prepared on first use).
    const std::string* Statement(const std::string& sql, std::string& error, bool& transient)
    {
        auto it = mPrepared.find(sql);
        if (it != mPrepared.end())
            return &it->second;
        // Preparing is a round trip of its own; what was held back goes before it.
        SendDeferred();
        std::string name = "s" + std::to_string(mPrepared.size() + 1);
        PGresult* r = PQprepare(mConn, name.c_str(), sql.c_str(), 0, nullptr);
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) {
            error = Trimmed(PQresultErrorMessage(r));
            transient = IsTransient(PQresultErrorField(r, PG_DIAG_SQLSTATE)) || !Healthy();
        }
        PQclear(r);
        if (!ok)
            return nullptr;
        return &mPrepared.emplace(sql, std::move(name)).first->second;
    }
    PGconn* Raw() { return mConn; }

private:
    struct Held {
        std::string sql;
        std::vector<std::string> values;
        std::string what;
    };
    PGconn* mConn;
    std::unordered_map<std::string, std::string> mPrepared;
    std::vector<Held> mDeferred;
    bool mBroken = false; // a pipeline left half sent
};

PGresult* PgConnection::Pipelined(const std::function<int()>& send)
{
    std::vector<Held> held = std::move(mDeferred);
    mDeferred.clear();
    auto lost = [&](const std::string& what) {
        std::string why = Trimmed(PQerrorMessage(mConn));
        return DatabaseUnavailable(what + ": " + (why.empty() ? std::string("the database connection was lost") : why));
    };
    if (!PQenterPipelineMode(mConn))
        throw lost(held.empty() ? "cannot send a statement" : held.front().what);
    bool sent = true;
    for (const auto& h : held) {
        std::vector<const char*> values;
        for (const auto& v : h.values)
            values.push_back(v.c_str());
        sent = sent
            && PQsendQueryParams(mConn, h.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    }
    bool withLast = static_cast<bool>(send);
    sent = sent && (!withLast || send()) && PQpipelineSync(mConn);
    if (!sent) {
        // The connection is no longer usable as it stands: the pool drops it.
        mBroken = true;
        throw lost(held.empty() ? "cannot send a statement" : held.front().what);
    }
    // Each statement's results end with a null; the sync's result ends the pipeline.
    std::string failure;
    PGresult* last = nullptr;
    size_t statements = held.size() + (withLast ? 1 : 0);
    for (size_t i = 0; i < statements; ++i) {
        PGresult* r = PQgetResult(mConn);
        if (!r) {
            failure = (i < held.size() ? held[i].what : std::string("cannot run a statement")) + ": "
                + Trimmed(PQerrorMessage(mConn));
            break;
        }
        auto status = PQresultStatus(r);
        bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (i < held.size()) {
            if (!ok && failure.empty())
                failure = held[i].what + ": " + Trimmed(PQresultErrorMessage(r));
            PQclear(r);
        } else {
            last = r;
        }
        while (PGresult* extra = PQgetResult(mConn))
            PQclear(extra);
    }
    // The sync (unless the connection broke on the way).
    while (PQstatus(mConn) == CONNECTION_OK) {
        PGresult* r = PQgetResult(mConn);
        if (!r)
            break;
        bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync)
            break;
    }
    if (!PQexitPipelineMode(mConn) && failure.empty())
        failure = "cannot leave the pipeline: " + Trimmed(PQerrorMessage(mConn));
    if (!failure.empty()) {
        if (last)
            PQclear(last);
        throw DatabaseUnavailable(failure);
    }
    return last;
}

void PgStatement::Run()
{
    mRan = true;
    bool transient = false;
    const std::string* name = mConn.Statement(mSql, mError, transient);
    if (!name) {
        mFailed = true;
        if (transient)
            throw DatabaseUnavailable(mError);
        return;
    }
    std::vector<const char*> values;
    for (const auto& v : mValues)
        values.push_back(v ? v->c_str() : nullptr);
    mResult = mConn.HoldsBack() ? mConn.Pipelined([&] {
        return PQsendQueryPrepared(mConn.Raw(), name->c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    })
                                : PQexecPrepared(mConn.Raw(), name->c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    auto status = PQresultStatus(mResult);
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        mRows = PQntuples(mResult);
        const char* tuples = PQcmdTuples(mResult);
        mChanges = tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
        return;
    }
    mFailed = true;
    mError = Trimmed(PQresultErrorMessage(mResult));
    if (IsTransient(PQresultErrorField(mResult, PG_DIAG_SQLSTATE)) || !mConn.Healthy())
        throw DatabaseUnavailable(mError.empty() ? "the database connection was lost" : mError);
}

bool PgStatement::Step()
{
    if (mFailed)
        return false;
    if (!mRan)
        Run();
    if (mFailed)
        return false;
    ++mRow;
    return mRow < mRows;
}
}

engine::Result<std::unique_ptr<PostgresDatabase>> PostgresDatabase::Open(const std::string& address, const Options& options)
{
    using R = engine::Result<std::unique_ptr<PostgresDatabase>>;
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(address.c_str(), &error);
    if (!parsed) {
        std::string text = Trimmed(error ? error : "cannot be read");
        PQfreemem(error);
        return R::Fail("database address " + Redacted(address) + ": " + text);
    }
    std::string badPort;
    for (PQconninfoOption* o = parsed; o->keyword; ++o) {
        if (std::string_view(o->keyword) != "port" || !o->val)
            continue;
        std::string_view port(o->val);
        if (port.empty() || port.find_first_not_of("0123456789,") != std::string_view::npos)
            badPort = o->val;
    }
    PQconninfoFree(parsed);
    if (!badPort.empty())
        return R::Fail("database address " + Redacted(address) + ": the port \"" + badPort + "\" is not a number");
    std::unique_ptr<PostgresDatabase> db(new PostgresDatabase());
    db->mAddress = address;
    db->mPoolSize = std::max(1, options.pool);
    try {
        db->Release(db->Acquire());
    } catch (const DatabaseUnavailable& e) {
        return R::Fail("database " + Redacted(address) + " is unreachable: " + e.what());
    }
    return R(std::move(db));
}

PostgresDatabase::~PostgresDatabase() = default;

std::unique_ptr<DatabaseConnection> PostgresDatabase::Connect()
{
    PGconn* conn = PQconnectdb(mAddress.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string error = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw DatabaseUnavailable(error);
    }
    auto out = std::make_unique<PgConnection>(conn);
    // Quiet notices ("relation already exists, skipping") stay out of the log.
    (void)out->Exec("SET client_min_messages = warning");
    return out;
}

DatabaseConnection* PostgresDatabase::Acquire()
{
    std::unique_lock lock(mMutex);
    // A request waits a while for a free connection, then answers busy.
    if (!mFreed.wait_for(lock, std::chrono::seconds(10), [&] { return !mIdle.empty() || mOpen < mPoolSize; }))
        throw DatabaseUnavailable("no database connection is free");
    if (!mIdle.empty()) {
        auto conn = std::move(mIdle.back());
        mIdle.pop_back();
        return conn.release();
    }
    ++mOpen;
    lock.unlock();
    try {
        return Connect().release();
    } catch (...) {
        lock.lock();
        --mOpen;
        mFreed.notify_one();
        throw;
    }
}

void PostgresDatabase::Release(DatabaseConnection* raw)
{
    std::unique_ptr<DatabaseConnection> conn(raw);
    auto* pg = static_cast<PgConnection*>(raw);
    pg->DropDeferred();
    bool keep = pg->Healthy();
    if (keep && !pg->Idle()) {
        // A transaction left open by an error: end it before the next request.
        try {
            keep = static_cast<bool>(pg->Exec("ROLLBACK")) && pg->Idle();
        } catch (const DatabaseUnavailable&) {
            keep = false;
        }
    }
    std::unique_lock lock(mMutex);
    if (keep) {
        mIdle.push_back(std::move(conn));
        lock.unlock();
        // One connection came back, so one waiting request can have it:
        // waking them all would have every one of them but the first
        // contend for the lock and sleep again.
        mFreed.notify_one();
        return;
    }
    // The database went away or restarted: the idle connections are as
    // dead as this one, and the next requests should open fresh ones
    // rather than each find that out in turn.
    std::vector<std::unique_ptr<DatabaseConnection>> dead = std::move(mIdle);
    mIdle.clear();
    mOpen -= 1 + static_cast<int>(dead.size());
    lock.unlock();
    // As many requests as there were connections may now open new ones.
    mFreed.notify_all();
}

void PostgresDatabase::LockReader(Lease& lease, int uid)
{
    // Sent with the request's first statement; that statement runs once the lock is held.
    lease.Defer("SELECT pg_advisory_xact_lock(7210002, ?)", { std::to_string(uid) }, "cannot lock the reader");
}

} // namespace server
