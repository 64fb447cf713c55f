/*
 * Keeps the nodes a user has read as rows in a local SQLite table and serves three resource
 * messages: list, save and delete. Awake opens the database and creates the table, Start registers
 * the message ids, and AnalysisMsg hands each message to its handler. Reads and deletes are
 * narrowed to the current user id and NOVEL_ID. Listing without the text also stores the last
 * rowid handed out in GamePrefs, and a later partial delete takes it as its upper limit.
 */
#include "companions/readlog/DBReadLogManager.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Log.h"
#include "startup/DwpoUtils.h"
#include "story/ContentRecords.h"
#include "story/GamePrefs.h"

using engine::Log;

namespace {

// InsertData passes its values by position, without column names, so this order must match its
// value list, and kTypes needs one entry per name.
const std::vector<std::string> kColumns = { "uid", "novelid", "conid", "rootchapterid", "chapterid", "type", "roleid",
    "conindex", "branchid", "cont", "rolename", "ext" };
const std::vector<std::string> kTypes = { "int", "int", "int", "int", "int", "int", "int", "int", "int", "text", "text", "text" };

std::string Lower(std::string text)
{
    // std::tolower is undefined for negative values, so each byte is taken as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A missing number is stored as 0, not NULL. uid and novelid belong to the primary key, where
// SQLite counts NULLs as distinct, so NULLs there would add duplicate rows instead of replacing
// the old one.
DbValue Int(const std::optional<int32_t>& value) { return static_cast<int64_t>(value.value_or(0)); }

} // namespace

void DBReadLogManager::Awake()
{
    ResBase::Awake();
    // mDb is set even when opening fails. The null checks below therefore only cover calls before
    // Awake; a failed open shows up as a logged error and an empty result from the helper.
    mDb = std::make_unique<DbAccessHelper>(DB_NAME);
    CreateReadLogTable();
}

void DBReadLogManager::Start()
{
    MsgIds = { ChannelRes::GetSqlLogList, ChannelRes::SaveLog, ChannelRes::DelLog };
    RegistMsg(MsgIds);
}

void DBReadLogManager::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelRes::GetSqlLogList: DOGetLogList(msg); break;
    case ChannelRes::SaveLog:
        if (auto* save = msg.TryAs<MsgData<JConInfo>>())
            DOSaveLog(save->data);
        break;
    case ChannelRes::DelLog:
        if (auto* del = msg.TryAs<MsgData<bool>>())
            DeleteLog(del->data);
        break;
    default: break;
    }
}

void DBReadLogManager::OnDestroy()
{
    if (mDb)
        mDb->CloseDatabase();
    ResBase::OnDestroy();
}

bool DBReadLogManager::CreateReadLogTable()
{
    return mDb && mDb->CreateTable(TABLE_NAME_READ_LOG, kColumns, kTypes, "PRIMARY KEY(uid,novelid,conid)");
}

// rootchapterid and ext are not filled here, so they are stored as 0 and as an empty text.
void DBReadLogManager::DOSaveLog(const JConInfo& con)
{
    JReadLog log;
    log.uid = DwpoUtils::GetUserID();
    log.novelid = NOVEL_ID;
    log.conid = con.conid;
    log.chapterid = con.chapterid;
    log.type = con.type;
    log.roleid = con.roleid;
    log.conindex = con.index;
    log.branchid = con.branchid;
    log.cont = con.Cont();
    log.rolename = con.roledata.say.name;
    InsertData(log);
}

bool DBReadLogManager::InsertData(const JReadLog& log)
{
    if (!mDb)
        return false;
    const std::vector<DbValue> values = { Int(log.uid), Int(log.novelid), static_cast<int64_t>(log.conid), Int(log.rootchapterid),
        static_cast<int64_t>(log.chapterid), static_cast<int64_t>(log.type), Int(log.roleid), Int(log.conindex), Int(log.branchid),
        log.cont, log.rolename, log.ext };
    // Saving a node again replaces its row under a new, higher rowid: with rows 1 to 5, saving the
    // node of row 2 again gives row 6. It then lies beyond a bookmark of 5 and survives a partial
    // delete.
    return mDb->InsertInto(TABLE_NAME_READ_LOG, values) > 0;
}

std::vector<JReadLog> DBReadLogManager::FindData(bool needCont)
{
    std::vector<JReadLog> out;
    if (!mDb)
        return out;
    auto reader = mDb->SelectWhere(TABLE_NAME_READ_LOG, { "uid", "novelid" }, { "=", "=" },
        { static_cast<int64_t>(DwpoUtils::GetUserID()), static_cast<int64_t>(NOVEL_ID) });
    if (!reader)
        return out;
    // Rows arrive in ascending rowid order, which lets DOGetLogList take the last one as its
    // bookmark.
    for (size_t i = 0; i < reader->rows.size(); ++i) {
        JReadLog log;
        auto i32 = [&](const char* name) { return static_cast<int32_t>(reader->GetInt(i, name)); };
        log.rowid = reader->GetInt(i, DbAccessHelper::ROWID);
        log.uid = i32("uid");
        log.novelid = i32("novelid");
        log.conid = i32("conid");
        log.rootchapterid = i32("rootchapterid");
        log.chapterid = i32("chapterid");
        log.type = i32("type");
        log.roleid = i32("roleid");
        log.conindex = i32("conindex");
        log.branchid = i32("branchid");
        log.rolename = reader->GetText(i, "rolename");
        log.ext = reader->GetText(i, "ext");
        if (needCont)
            log.cont = reader->GetText(i, "cont");
        out.push_back(std::move(log));
    }
    return out;
}

void DBReadLogManager::DOGetLogList(MsgBase& msg)
{
    auto* ask = msg.TryAs<MsgAction<std::vector<JReadLog>>>();
    if (!ask)
        return;
    // Lower-casing lets "True" and "FALSE" through as well; other texts are logged and answered
    // with an empty list.
    const std::string flag = Lower(ask->data);
    std::vector<JReadLog> list;
    if (flag != "true" && flag != "false") {
        Log::Error("读取阅读日志的参数不是true或false:" + ask->data);
    } else {
        const bool needCont = flag == "true";
        list = FindData(needCont);
        // The bookmark for a later partial delete: the last row handed out
        // (the connection's last insert is unknown after a restart).
        if (!list.empty() && !needCont)
            GamePrefs::SetLogLastRowId(std::to_string(list.back().rowid));
    }
    // The callback also runs after a bad parameter or a failed query, so the asker gets an answer
    // in those cases too.
    if (ask->Func)
        ask->Func(list);
}

int DBReadLogManager::DeleteLog(bool delAll)
{
    if (!mDb)
        return 0;
    std::string sql = std::string("DELETE FROM ") + TABLE_NAME_READ_LOG + " WHERE novelid=? AND uid=?";
    std::vector<DbValue> values = { static_cast<int64_t>(NOVEL_ID), static_cast<int64_t>(DwpoUtils::GetUserID()) };
    // A partial delete stops at the bookmark: with "12" stored, row 12 goes and row 13, saved
    // after the list was handed out, stays.
    if (!delAll) {
        const std::string stored = GamePrefs::GetLogLastRowId();
        int64_t rowid = 0;
        auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), rowid);
        // The whole text must be a number. An empty text, "12a" or an overflowing value deletes
        // nothing, rather than running the statement without its rowid limit.
        if (stored.empty() || ec != std::errc() || end != stored.data() + stored.size())
            return 0;
        sql += std::string(" AND ") + DbAccessHelper::ROWID + " <=?";
        values.emplace_back(std::in_place_type<int64_t>, rowid);
    }
    return mDb->ExecuteCommandInt(sql, values);
}

bool DBReadLogManager::HasRead(int conid)
{
    if (!mDb)
        return false;
    // One matching row is enough, so LIMIT 1 ends the search there. A failed query also counts as
    // not read.
    std::string sql = std::string("SELECT 1 FROM ") + TABLE_NAME_READ_LOG + " WHERE uid=? AND novelid=? AND conid=? LIMIT 1";
    auto reader = mDb->ExecuteCommand(sql,
        { static_cast<int64_t>(DwpoUtils::GetUserID()), static_cast<int64_t>(NOVEL_ID), static_cast<int64_t>(conid) });
    return reader && !reader->rows.empty();
}
