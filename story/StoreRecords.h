#pragma once
// Save slots: the slot record the server keeps and the request that saves one.
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"

struct JStoreinfo {
    int storeid = 0;
    int uid = 0;
    int novelid = 0;
    int branchid = 0;
    int chapterid = 0;
    int conid = 0;
    int conindex = 0;
    int index = 0;
    int clues = 0;
    std::vector<Serieslist> serieslist;
    std::vector<JRoleName> renamerole;
    std::vector<int> unlockrole;
    std::string intro;
    std::string fatime;
    std::string title;
    JConInfo coninfo;
    std::string Cont;
    std::string RootChapterID;
    DS_JSON(storeid, uid, novelid, branchid, chapterid, conid, conindex, index, clues, serieslist, renamerole,
        unlockrole, intro, fatime, title, coninfo, Cont, RootChapterID)

    // Client-side only: the add-a-slot placeholder of the slot list.
    bool AddPosition = false;

    bool isNotEmpty() const { return storeid > 0; }
};

// Sent encrypted, in this field order.
struct JReqStoreInfo {
    std::string title;
    int novelid = 0;
    int chapterid = 0;
    int conid = 0;
    int conindex = 0;
    int branchid = 0;
    int index = 0;
    int storeid = 0;
    int bgid = 0;
    int skyid = 0;
    int bgmid = 0;
    std::string cont;
    DS_JSON(title, novelid, chapterid, conid, conindex, branchid, index, storeid, bgid, skyid, bgmid, cont)
};
