#include "server/AnalyticsStore.h"

namespace server {

namespace {
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS analytics_batches (
    uid INTEGER NOT NULL,
    batch TEXT NOT NULL,
    received INTEGER NOT NULL,
    PRIMARY KEY (uid, batch)
);
CREATE TABLE IF NOT EXISTS analytics_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    uid INTEGER NOT NULL,
    received INTEGER NOT NULL,
    ts INTEGER NOT NULL,
    reader TEXT NOT NULL,
    event TEXT NOT NULL,
    vals TEXT NOT NULL,
    ver TEXT NOT NULL,
    channel TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS analytics_events_by_event ON analytics_events (event, ts);
)SQL";
}

AnalyticsStore::AnalyticsStore(Database& db)
    : mDb(db)
{
    auto lock = mDb.Lock();
    mDb.Exec(kSchema);
}

bool AnalyticsStore::Acceptable(const AnalyticsEvent& e)
{
    if (e.event.size() < 2 || e.event.size() > 64 || e.event[0] != '#')
        return false;
    if (e.uid.size() > 32 || e.ver.size() > 32 || e.channel.size() > 32 || e.values.size() > 32)
        return false;
    for (auto& [k, v] : e.values)
        if (k.empty() || k.size() > 64 || v.size() > 1024)
            return false;
    return e.ts >= 0;
}

AnalyticsStore::Outcome AnalyticsStore::AddBatch(int uid, std::string_view batch, std::string_view lines, int64_t nowMs)
{
    Outcome outcome;
    std::vector<AnalyticsEvent> events;
    size_t from = 0;
    while (from < lines.size()) {
        size_t end = lines.find('\n', from);
        if (end == std::string_view::npos)
            end = lines.size();
        std::string_view line = lines.substr(from, end - from);
        from = end + 1;
        if (line.empty())
            continue;
        auto parsed = engine::json::Parse<AnalyticsEvent>(line);
        if (!parsed || !Acceptable(parsed.Value()) || events.size() >= kMaxEvents) {
            ++outcome.skipped;
            continue;
        }
        events.push_back(std::move(parsed.Value()));
    }
    auto lock = mDb.Lock();
    mDb.Exec("BEGIN IMMEDIATE");
    auto mark = mDb.Prepare("INSERT OR IGNORE INTO analytics_batches (uid, batch, received) VALUES (?, ?, ?)");
    mark.Bind(1, uid).Bind(2, batch).Bind(3, nowMs);
    mark.Step();
    auto changes = mDb.Prepare("SELECT changes()");
    if (!changes.Step() || changes.Int(0) == 0) {
        mDb.Exec("ROLLBACK");
        outcome.duplicate = true;
        outcome.skipped = 0;
        return outcome;
    }
    for (const auto& e : events) {
        auto ins = mDb.Prepare("INSERT INTO analytics_events (uid, received, ts, reader, event, vals, ver, channel) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        ins.Bind(1, uid).Bind(2, nowMs).Bind(3, e.ts).Bind(4, e.uid).Bind(5, e.event);
        ins.Bind(6, engine::json::Write(e.values)).Bind(7, e.ver).Bind(8, e.channel);
        ins.Step();
        if (ins.Failed()) {
            mDb.Exec("ROLLBACK");
            return Outcome { 0, outcome.skipped, false, true };
        }
        ++outcome.stored;
    }
    mDb.Exec("COMMIT");
    return outcome;
}

int64_t AnalyticsStore::Count(int uid)
{
    auto lock = mDb.Lock();
    auto q = mDb.Prepare("SELECT COUNT(*) FROM analytics_events WHERE uid = ?");
    q.Bind(1, uid);
    return q.Step() ? q.Int(0) : 0;
}

} // namespace server
