#pragma once
// Answer records of the command catalogue that no story record covers.
// FIXME: the companion screens own these records; they move there with them.
#include <optional>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "story/ContentRecords.h"
#include "story/StoreRecords.h"

// An answer without fields; all-success still needs a `data` object.
struct EmptyCls {
    DS_JSON()
};

// Whether a reward has to be earned first: showshare > 0, showad > 0 or isbuy 0.
struct JPayInfo {
    int showshare = 0;
    int showad = 0;
    int isbuy = 0;
    DS_JSON(showshare, showad, isbuy)
};

// A hint: option or clue ids, and the hint's gate.
struct JTipInfo {
    std::vector<int> ids;
    std::optional<JPayInfo> payinfo;
    DS_JSON(ids, payinfo)
};

struct JUnlockStoreInfo {
    JStoreinfo storeinfo;
    std::optional<JPayInfo> payinfo;
    DS_JSON(storeinfo, payinfo)
};

struct JAttrInfo {
    std::vector<JSkuInfo> relasku;
    std::vector<JSkuInfo> mysku;
    JRoleInfo roleinfo;
    DS_JSON(relasku, mysku, roleinfo)
};

struct JReasonNoteInfo {
    int anaid = 0;
    int per = 0;
    std::string title;
    std::string cont;
    int addtime = 0;
    DS_JSON(anaid, per, title, cont, addtime)
};

struct JListReasonNote {
    int total = 0;
    int page = 0;
    int pagesize = 0;
    int realsize = 0;
    int hasnext = 0;
    std::vector<JReasonNoteInfo> list;
    DS_JSON(total, page, pagesize, realsize, hasnext, list)
};

struct JDialyInfo {
    int chapterid = 0;
    int index = 0;
    std::string index_cn;
    std::string title;
    std::string intro;
    int issession = 0;
    std::string fltime;
    DS_JSON(chapterid, index, index_cn, title, intro, issession, fltime)
    // The client's own: write this section out letter by letter.
    bool TypeWrite = false;
};

struct JParentDialyInfo {
    int index = 0;
    std::vector<JDialyInfo> sublist;
    DS_JSON(index, sublist)
    // The client's own: write the last section out letter by letter.
    bool TypeWrite = false;
};
