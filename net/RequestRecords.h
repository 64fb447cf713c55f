#pragma once
// Request records that travel encrypted (MsgNetHttp::AddEncrypData), fields in
// the order they are written. ReqNextChapter and JReqStoreInfo are story
// records (story/ChapterRecords.h, story/StoreRecords.h).
#include "engine/json/Json.h"
#include "platform/BridgeRecords.h"

struct ReqReviveInfo {
    int branchid = 0;
    int chapterid = 0;
    int actype = 0;
    DS_JSON(branchid, chapterid, actype)
};

// Confirms a reward earned by an advertisement or a share.
struct ReqSureShareInfo {
    eSureShareType type = static_cast<eSureShareType>(0);
    eActionType actype = static_cast<eActionType>(0);
    int chapterid = 0;
    int branchid = 0;
    int conid = 0;
    int opid = 0;
    int index = 0;
    int lineid = 0;
    DS_JSON(type, actype, chapterid, branchid, conid, opid, index, lineid)
};

struct ReqUnlockStore {
    int actype = 0;
    int index = 0;
    DS_JSON(actype, index)
};

struct ReqReasonTip {
    int chapterid = 0;
    int conid = 0;
    int actype = 0;
    DS_JSON(chapterid, conid, actype)
};

struct ReqAskInfo {
    int chapterid = 0;
    int conid = 0;
    int branchid = 0;
    int actype = 0;
    DS_JSON(chapterid, conid, branchid, actype)
};
