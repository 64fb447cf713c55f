/*
 * Stores readers' progress, credits and error reports as table rows, with each ReaderState written
 * as JSON text. Each database method takes its own connection for its statements; SaveSlot alone
 * opens a transaction, because it replaces a row in two steps. Nothing here catches
 * DatabaseUnavailable, so it passes through to the caller. Methods that return a value report
 * other failures as no result, false or 0.
 */
#include "server/StateStore.h"

#include <chrono>

namespace server {

namespace {
// Wall-clock seconds rather than a steady clock, so stored times still compare after a restart.
int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
// Text that does not parse gives a default state instead of an error, so a caller sees a row that
// exists but holds a fresh state.
ReaderState ReadState(const std::string& text)
{
    auto parsed = engine::json::Parse<ReaderState>(text);
    return parsed ? std::move(parsed).Value() : ReaderState {};
}
}

std::optional<ReaderState> StateStore::LoadState(int uid, int lineid)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("SELECT state FROM reader_state WHERE uid = ? AND lineid = ?");
    q.Bind(1, uid).Bind(2, lineid);
    if (!q.Step())
        return std::nullopt;
    return ReadState(q.Text(0));
}

void StateStore::SaveState(int uid, int lineid, const ReaderState& state)
{
    std::string text = engine::json::Write(state);
    auto c = mDb.Connect();
    // The upsert needs uid and lineid to be unique together; excluded.state is the value this
    // insert brought.
    auto q = c.Prepare("INSERT INTO reader_state (uid, lineid, state) VALUES (?, ?, ?) "
                         "ON CONFLICT (uid, lineid) DO UPDATE SET state = excluded.state");
    q.Bind(1, uid).Bind(2, lineid).Bind(3, text);
    q.Step();
}

void StateStore::ClearEntries(int uid, int lineid)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("DELETE FROM chapter_entry WHERE uid = ? AND lineid = ?");
    q.Bind(1, uid).Bind(2, lineid);
    q.Step();
}

void StateStore::SaveEntry(int uid, int lineid, int chapterid, const ReaderState& state)
{
    std::string text = engine::json::Write(state);
    auto c = mDb.Connect();
    // The chapter is part of the key, so a reader has one snapshot per chapter of a line, and
    // entering the chapter again overwrites it.
    auto q = c.Prepare("INSERT INTO chapter_entry (uid, lineid, chapterid, state) VALUES (?, ?, ?, ?) "
                         "ON CONFLICT (uid, lineid, chapterid) DO UPDATE SET state = excluded.state");
    q.Bind(1, uid).Bind(2, lineid).Bind(3, chapterid).Bind(4, text);
    q.Step();
}

std::optional<ReaderState> StateStore::LoadEntry(int uid, int lineid, int chapterid)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("SELECT state FROM chapter_entry WHERE uid = ? AND lineid = ? AND chapterid = ?");
    q.Bind(1, uid).Bind(2, lineid).Bind(3, chapterid);
    if (!q.Step())
        return std::nullopt;
    return ReadState(q.Text(0));
}

std::vector<SlotRow> StateStore::ListSlots(int uid)
{
    std::vector<SlotRow> rows;
    auto c = mDb.Connect();
    // Columns are read by position below and in LoadSlot, so the SELECT list and the column
    // numbers have to change together.
    auto q = c.Prepare("SELECT storeid, idx, lineid, title, cont, bgid, skyid, saved, state FROM save_slots "
                         "WHERE uid = ? ORDER BY idx");
    q.Bind(1, uid);
    while (q.Step()) {
        SlotRow r;
        r.storeid = static_cast<int>(q.Int(0));
        r.index = static_cast<int>(q.Int(1));
        r.lineid = static_cast<int>(q.Int(2));
        r.title = q.Text(3);
        r.cont = q.Text(4);
        r.bgid = static_cast<int>(q.Int(5));
        r.skyid = static_cast<int>(q.Int(6));
        r.saved = q.Int(7);
        r.state = ReadState(q.Text(8));
        rows.push_back(std::move(r));
    }
    return rows;
}

int StateStore::SaveSlot(int uid, const SlotRow& row)
{
    std::string text = engine::json::Write(row.state);
    // The delete and the insert share one transaction, so the old slot is not given up unless the
    // new row is stored too.
    auto tx = mDb.Begin();
    auto& c = tx.Connection();
    auto del = c.Prepare("DELETE FROM save_slots WHERE uid = ? AND idx = ?");
    del.Bind(1, uid).Bind(2, row.index);
    del.Step();
    auto ins = c.Prepare("INSERT INTO save_slots (uid, idx, lineid, title, cont, bgid, skyid, saved, state) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING storeid");
    ins.Bind(1, uid).Bind(2, row.index).Bind(3, row.lineid).Bind(4, row.title).Bind(5, row.cont);
    ins.Bind(6, row.bgid).Bind(7, row.skyid).Bind(8, row.saved).Bind(9, text);
    // Deleting from an empty slot is no failure, it just removes no row. If the delete did fail,
    // the insert is not run, and 0 tells the caller that nothing was saved.
    if (del.Failed() || !ins.Step())
        return 0;
    // The id has to be read before Close, and Close has to come before Commit, because the insert
    // was stepped only as far as its returned row.
    int storeid = static_cast<int>(ins.Int(0));
    ins.Close();
    return tx.Commit() ? storeid : 0;
}

std::optional<SlotRow> StateStore::LoadSlot(int uid, int storeid)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("SELECT storeid, idx, lineid, title, cont, bgid, skyid, saved, state FROM save_slots "
                         "WHERE uid = ? AND storeid = ?");
    q.Bind(1, uid).Bind(2, storeid);
    if (!q.Step())
        return std::nullopt;
    SlotRow r;
    r.storeid = static_cast<int>(q.Int(0));
    r.index = static_cast<int>(q.Int(1));
    r.lineid = static_cast<int>(q.Int(2));
    r.title = q.Text(3);
    r.cont = q.Text(4);
    r.bgid = static_cast<int>(q.Int(5));
    r.skyid = static_cast<int>(q.Int(6));
    r.saved = q.Int(7);
    r.state = ReadState(q.Text(8));
    return r;
}

std::string StateStore::GrantKey(const ReqSureShareInfo& r)
{
    // Which fields tell two credits of a type apart; the schema's migration
    // computes the same text for credits kept before the key existed.
    auto part = [](bool counts, int value) { return std::to_string(counts ? value : -1); };
    return std::to_string(r.type) + ":" + std::to_string(r.chapterid) + ":" + part(r.type == 5 || r.type == 6, r.branchid) + ":"
        + part(r.type == 3 || r.type == 4, r.conid) + ":" + part(r.type == 10, r.lineid);
}

bool StateStore::AddReward(int uid, const ReqSureShareInfo& reward)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("INSERT INTO rewards (uid, type, chapterid, branchid, conid, idx, lineid, added, grantkey) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
    q.Bind(1, uid).Bind(2, reward.type).Bind(3, reward.chapterid).Bind(4, reward.branchid).Bind(5, reward.conid);
    q.Bind(6, reward.index).Bind(7, reward.lineid).Bind(8, NowSeconds()).Bind(9, GrantKey(reward));
    q.Step();
    // An insert turned away by ON CONFLICT DO NOTHING still succeeds, so only the count of changed
    // rows tells a new credit from a repeated one.
    return !q.Failed() && q.Changes() > 0;
}

bool StateStore::HasReward(int uid, int type, int chapterid, int branchid, int conid, int lineid, bool unusedOnly)
{
    auto c = mDb.Connect();
    // Numbered placeholders let one bound value serve both the -1 test and the comparison. The
    // type has no such wildcard and must match exactly. One row is enough, as only its existence
    // matters.
    auto q = c.Prepare("SELECT 1 FROM rewards WHERE uid = ?1 AND type = ?2 AND (?3 = -1 OR chapterid = ?3) "
                         "AND (?4 = -1 OR branchid = ?4) AND (?5 = -1 OR conid = ?5) AND (?6 = -1 OR lineid = ?6) "
                         "AND (?7 = 0 OR used = 0) LIMIT 1");
    q.Bind(1, uid).Bind(2, type).Bind(3, chapterid).Bind(4, branchid).Bind(5, conid).Bind(6, lineid);
    q.Bind(7, unusedOnly ? 1 : 0);
    return q.Step();
}

bool StateStore::UseReward(int uid, int type, int chapterid, int branchid)
{
    auto c = mDb.Connect();
    // "used = 0" twice: a concurrent use of the same credit finds it taken
    // when its update runs, not only when it looked.
    auto q = c.Prepare("UPDATE rewards SET used = 1 WHERE used = 0 AND id = (SELECT id FROM rewards WHERE uid = ? AND "
                       "type = ? AND chapterid = ? AND (? < 0 OR branchid = ?) AND used = 0 ORDER BY id LIMIT 1)");
    q.Bind(1, uid).Bind(2, type).Bind(3, chapterid).Bind(4, branchid).Bind(5, branchid);
    q.Step();
    return !q.Failed() && q.Changes() > 0;
}

void StateStore::AddErrorReport(int uid, const std::string& report, int keep)
{
    auto c = mDb.Connect();
    auto q = c.Prepare("INSERT INTO error_reports (uid, added, report) VALUES (?, ?, ?)");
    q.Bind(1, uid).Bind(2, NowSeconds()).Bind(3, report);
    q.Step();
    // The newest `keep` reports stay; older ones are dropped.
    auto trim = c.Prepare("DELETE FROM error_reports WHERE id <= (SELECT id FROM error_reports ORDER BY id DESC LIMIT 1 OFFSET ?)");
    trim.Bind(1, keep);
    trim.Step();
}

} // namespace server
