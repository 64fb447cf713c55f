#pragma once
#include <memory>
#include <string>
#include <vector>

#include "companions/readlog/DbAccessHelper.h"
#include "companions/readlog/JReadLog.h"
#include "framework/MonoBase.h"

struct JConInfo;

// The local read log: one row per reader, novel and node read, in SQLite
// ("qzn-db.db" in the data directory). It answers the resource messages
// 9007 (the log), 9008 (a node read) and 9009 (forget the log). Nothing in
// the client reads it; every installation creates it.
class DBReadLogManager : public ResBase {
public:
    static constexpr const char* DB_NAME = "qzn-db.db";
    static constexpr const char* TABLE_NAME_READ_LOG = "ReadLog";
    static constexpr int NOVEL_ID = 3782;
    // The table as databases on devices already have it.
    static constexpr const char* CREATE_TABLE_TEXT =
        "CREATE TABLE IF NOT EXISTS ReadLog(uid int DEAFULT '0',novelid int DEAFULT '0',conid int DEAFULT '0',"
        "rootchapterid int DEAFULT '0',chapterid int DEAFULT '0',type int DEAFULT '0',roleid int DEAFULT '0',"
        "conindex int DEAFULT '0',branchid int DEAFULT '0',cont text DEAFULT '0',rolename text DEAFULT '0',"
        "ext text DEAFULT '0',PRIMARY KEY(uid,novelid,conid))";

    std::unique_ptr<DbAccessHelper> mDb;

    void Awake() override;
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;
    void OnDestroy() override;

    bool CreateReadLogTable();
    void DOSaveLog(const JConInfo& con);
    bool InsertData(const JReadLog& log);
    std::vector<JReadLog> FindData(bool needCont);
    void DOGetLogList(MsgBase& msg);
    int DeleteLog(bool delAll);
    // Whether the signed-in reader has read node `conid` (a row for it is kept).
    bool HasRead(int conid);
};
