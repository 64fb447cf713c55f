#include "server/Database.h"

#include <sqlite3.h>

#include <memory>

namespace server {

namespace {
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
    uid INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT NOT NULL UNIQUE,
    pwhash TEXT NOT NULL,
    extraslots INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
    tokenhash TEXT PRIMARY KEY,
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS reader_state (
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    lineid INTEGER NOT NULL,
    state TEXT NOT NULL,
    PRIMARY KEY (uid, lineid)
);
CREATE TABLE IF NOT EXISTS chapter_entry (
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    lineid INTEGER NOT NULL,
    chapterid INTEGER NOT NULL,
    state TEXT NOT NULL,
    PRIMARY KEY (uid, lineid, chapterid)
);
CREATE TABLE IF NOT EXISTS save_slots (
    storeid INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    idx INTEGER NOT NULL,
    lineid INTEGER NOT NULL,
    title TEXT NOT NULL,
    cont TEXT NOT NULL,
    bgid INTEGER NOT NULL,
    skyid INTEGER NOT NULL,
    saved INTEGER NOT NULL,
    state TEXT NOT NULL,
    UNIQUE (uid, idx)
);
CREATE TABLE IF NOT EXISTS rewards (
    uid INTEGER NOT NULL REFERENCES accounts(uid),
    type INTEGER NOT NULL,
    chapterid INTEGER NOT NULL,
    branchid INTEGER NOT NULL,
    conid INTEGER NOT NULL,
    idx INTEGER NOT NULL,
    lineid INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0,
    added INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS rewards_by_user ON rewards (uid, type);
CREATE TABLE IF NOT EXISTS error_reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL,
    added INTEGER NOT NULL,
    report TEXT NOT NULL
);
)SQL";
}

engine::Result<std::unique_ptr<Database>> Database::Open(const std::string& path)
{
    using R = engine::Result<std::unique_ptr<Database>>;
    std::unique_ptr<Database> db(new Database());
    if (sqlite3_open_v2(path.c_str(), &db->mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        std::string error = db->mDb ? sqlite3_errmsg(db->mDb) : "cannot open";
        return R::Fail("database " + path + ": " + error);
    }
    sqlite3_busy_timeout(db->mDb, 5000);
    for (const char* sql : { "PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", "PRAGMA foreign_keys=ON;", kSchema })
        if (auto st = db->Exec(sql); !st)
            return R::Fail("database " + path + ": " + st.Error());
    return R(std::move(db));
}

Database::~Database()
{
    if (mDb)
        sqlite3_close_v2(mDb);
}

engine::Status Database::Exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(mDb, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string text = error ? error : "SQL error";
        sqlite3_free(error);
        return engine::Status::Fail(text);
    }
    return {};
}

} // namespace server
