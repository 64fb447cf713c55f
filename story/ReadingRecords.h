#pragma once
// Answers of the reading commands: where to start, clues, deductions, counts.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"
#include "story/StoreRecords.h"

// The server's answer to a start-reading, next-chapter, branch-check, revive
// or load-save request.
struct JStartRead {
    JShowinfo showinfo;
    JChapterinfo chapterinfo;
    JChapterinfo rootchapterinfo;
    JChapterinfo eggchapterinfo;
    std::vector<JRoleName> openrolelist;
    JStoreinfo storeinfo;
    int type = 0; // eBranchType
    float score = 0;
    int resulttype = 0;
    int finishtype = 0; // eFinishType
    std::string finishtitle;
    std::string finishintro;
    DS_JSON(showinfo, chapterinfo, rootchapterinfo, eggchapterinfo, openrolelist, storeinfo, type, score, resulttype,
        finishtype, finishtitle, finishintro)

    // Client-side only: the record comes from loading a save.
    bool IsReadStore = false;
};

struct JClueInfo {
    int clueid = 0;
    int roleid = 0;
    int index = 0;
    int isread = 0;
    int isright = 0;
    std::string rolename;
    std::string cont;
    DS_JSON(clueid, roleid, index, isread, isright, rolename, cont)
};

struct JClueAnalysis {
    int anaid = 0;
    int novelid = 0;
    std::string title;
    int isright = 0;
    std::string cont;
    DS_JSON(anaid, novelid, title, isright, cont)

    bool isNull() const { return anaid == 0; }
};

// Answer of the reasoning checkpoint; finish 1 = the deduction has been made.
struct JAnyResult {
    int finish = 0;
    DS_JSON(finish)
};

struct JUnRead {
    int clue_num = 0;
    int sku_num = 0;
    int role_num = 0;
    DS_JSON(clue_num, sku_num, role_num)
};

// Paging header of list answers.
struct JListBase {
    int total = 0;
    int page = 0;
    int pagesize = 0;
    int realsize = 0;
    int hasnext = 0;
    DS_JSON(total, page, pagesize, realsize, hasnext)
};

struct JUserReadDataOption {
    int conid = 0;
    int branchid = 0;
    std::vector<int> reply_conids;
    DS_JSON(conid, branchid, reply_conids)

    // The reply nodes shown after this choice, in order, looked up by id. An
    // id without a node is skipped and logged; an answer or reply without
    // role data reads as narration.
    std::vector<JConInfo> GetRepltList(const std::function<const JConInfo*(int)>& replyById) const
    {
        std::vector<JConInfo> out;
        out.reserve(reply_conids.size());
        for (int id : reply_conids) {
            const JConInfo* reply = replyById ? replyById(id) : nullptr;
            if (!reply) {
                engine::Log::Error("获取选项回复内容的时候发现不存在的replyconid：" + std::to_string(id) + ",正常conid：" + std::to_string(conid));
                continue;
            }
            out.push_back(*reply);
            JConInfo& con = out.back();
            if ((con.type == 200 || con.type == 201) && !con.roledata.IsNotNull())
                con.type = 0;
        }
        return out;
    }
};

// The reader's branch and choice history.
struct JUserReadData {
    std::vector<JUserReadDataOption> checkoption;
    std::vector<JUserReadDataOption> checkbranch;
    DS_JSON(checkoption, checkbranch)
};
