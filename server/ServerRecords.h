#pragma once
// Answer and request records the server writes or reads that the story
// records do not define (hints, rewards, accounts, companions, version check).
// Field names are the JSON keys the client reads.
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "net/AnswerRecords.h"
#include "net/JServerUrl.h"
#include "story/ReadingRecords.h"
#include "story/StoryRecords.h"
#include "story/UpdateRecords.h"
#include "story/UserRecords.h"

namespace server {

// The records the client reads are the client's own (header-only) records.
using ::ConfigInfo;
using ::JAttrInfo;
using ::JDialyInfo;
using ::JListReasonNote;
using ::JParentDialyInfo;
using ::JReasonNoteInfo;
using ::JServerUrl;
using ::JUserInfo;
using ::UpdateInfo;

// Whether a reward has to be earned first; the client treats it as set when
// showshare > 0, showad > 0 or isbuy == 0, so "nothing to earn" is isbuy 1.
struct JPayInfo {
    int showshare = 0;
    int showad = 0;
    int isbuy = 1;
    DS_JSON(showshare, showad, isbuy)
};

// The start-of-reading record plus the reward gate that revive answers carry.
// The save record is optional here: a fresh start sends none, which the
// client takes as the sign to note the moment reading began.
struct JStartReadAnswer : JStartRead {
    std::optional<JStoreinfo> storeinfo; // hides the base's always-present record
    std::optional<JPayInfo> payinfo;
    DS_JSON(showinfo, chapterinfo, rootchapterinfo, eggchapterinfo, openrolelist, storeinfo, type, score, resulttype,
        finishtype, finishtitle, finishintro, payinfo)
};

struct JTipInfo {
    std::vector<int> ids;
    JPayInfo payinfo;
    DS_JSON(ids, payinfo)
};

struct JUnlockStoreInfo {
    JStoreinfo storeinfo;
    JPayInfo payinfo;
    DS_JSON(storeinfo, payinfo)
};

struct CheckUpdate {
    ConfigInfo config;
    UpdateInfo update;
    engine::json::Raw resinfo { "{}" };
    DS_JSON(config, update, resinfo)
};

// Encrypted request bodies.
struct ReqReviveInfo {
    int branchid = 0;
    int chapterid = 0;
    int actype = 0;
    DS_JSON(branchid, chapterid, actype)
};

struct ReqSureShareInfo {
    int type = 0;
    int actype = 0;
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

struct EmptyCls {
    template <class V>
    void VisitFields(V&&) { }
    template <class V>
    void VisitFields(V&&) const { }
};

} // namespace server
