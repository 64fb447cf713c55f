/*
 * Stores batches of analytics lines. AddBatch parses and filters the lines before it touches the
 * database, then writes the batch's name and its events in one transaction; the name row is what
 * makes a resent batch recognisable. Count tells how many events are stored for a sender.
 */
#include "server/AnalyticsStore.h"

namespace server {

AnalyticsStore::AnalyticsStore(Database& db)
    : mDb(db)
{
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
    // The last line needs no line break after it. An empty line is passed over without counting as
    // skipped.
    while (from < lines.size()) {
        size_t end = lines.find('\n', from);
        if (end == std::string_view::npos)
            end = lines.size();
        std::string_view line = lines.substr(from, end - from);
        from = end + 1;
        if (line.empty())
            continue;
        auto parsed = engine::json::Parse<AnalyticsEvent>(line);
        // The cap counts accepted lines: with 200 kept, a further good line is counted as skipped.
        if (!parsed || !Acceptable(parsed.Value()) || events.size() >= kMaxEvents) {
            ++outcome.skipped;
            continue;
        }
        events.push_back(std::move(parsed.Value()));
    }
    auto tx = mDb.Begin();
    auto& c = tx.Connection();
    auto mark = c.Prepare("INSERT INTO analytics_batches (uid, batch, received) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
    mark.Bind(1, uid).Bind(2, batch).Bind(3, nowMs);
    mark.Step();
    if (mark.Failed())
        return Outcome { 0, outcome.skipped, false, true };
    // No changed row means the name was there already. Nothing was written, so leaving without
    // Commit loses nothing.
    if (mark.Changes() == 0) {
        outcome.duplicate = true;
        outcome.skipped = 0;
        return outcome;
    }
    for (const auto& e : events) {
        auto ins = c.Prepare("INSERT INTO analytics_events (uid, received, ts, reader, event, vals, ver, channel) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // `uid` is the sender given by the caller; e.uid, the text inside the line, goes to the
        // reader column.
        ins.Bind(1, uid).Bind(2, nowMs).Bind(3, e.ts).Bind(4, e.uid).Bind(5, e.event);
        ins.Bind(6, engine::json::Write(e.values)).Bind(7, e.ver).Bind(8, e.channel);
        ins.Step();
        // Events inserted so far are undone with the transaction, hence a stored count of 0.
        if (ins.Failed())
            return Outcome { 0, outcome.skipped, false, true };
        ++outcome.stored;
    }
    if (!tx.Commit())
        return Outcome { 0, outcome.skipped, false, true };
    return outcome;
}

int64_t AnalyticsStore::Count(int uid)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("SELECT COUNT(*) FROM analytics_events WHERE uid = ?");
    q.Bind(1, uid);
    return q.Step() ? q.Int(0) : 0;
}

} // namespace server
