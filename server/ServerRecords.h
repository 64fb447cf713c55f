#pragma once
// Answer and request records the server writes or reads that the story
// records do not define (hints, rewards, accounts, companions, version check).
// Field names are the JSON keys the client reads.
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "story/ReadingRecords.h"
#include "story/StoryRecords.h"

namespace server {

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
};

struct JParentDialyInfo {
    int index = 0;
    std::vector<JDialyInfo> sublist;
    DS_JSON(index, sublist)
};

struct JUserInfo {
    int uid = 0;
    std::string puid, username, email, nickname, headurl, mobile;
    int sex = 0;
    std::string birthday, province, city, signature, vtype, regtype, isoauth, actid, astro, vname, vicon, token;
    DS_JSON(uid, puid, username, email, nickname, headurl, mobile, sex, birthday, province, city, signature, vtype,
        regtype, isoauth, actid, astro, vname, vicon, token)
};

struct ConfigInfo {
    std::string phone, email, qq, qqtip, qqgroup, qqgroupkey, qqgrouptip, nijiurl, aboutus, protocols, mpname,
        copyright, scoreurl, privacys, teaching, safelist;
    int resversion = 0;
    std::string time;
    int isapplecheck = 0;
    int isandroidcheck = 0;
    int dlcid = 0;
    std::string sinfo;
    int harmonious = 0;
    DS_JSON(phone, email, qq, qqtip, qqgroup, qqgroupkey, qqgrouptip, nijiurl, aboutus, protocols, mpname, copyright,
        scoreurl, privacys, teaching, safelist, resversion, time, isapplecheck, isandroidcheck, dlcid, sinfo,
        harmonious)
};

struct UpdateInfo {
    int checkupdate = 0;
    int isapplecheck = 0;
    int isandroidcheck = 0;
    std::string channel, content, downtype, tipsnum, isforce;
    DS_JSON(checkupdate, isapplecheck, isandroidcheck, channel, content, downtype, tipsnum, isforce)
};

struct CheckUpdate {
    ConfigInfo config;
    UpdateInfo update;
    engine::json::Raw resinfo { "{}" };
    DS_JSON(config, update, resinfo)
};

struct JServerUrl {
    std::string login;
    std::string game;
    std::vector<std::string> clist;
    DS_JSON(login, game, clist)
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
