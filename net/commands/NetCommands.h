#pragma once
// The command catalogue: one builder per server command (per caller where a
// command has two callers), each adding its parameters in body order and
// setting the base address, back id and retry of the catalogue. The caller
// adds its callbacks and sends:
//
//   NetCommands::NovelInfo()
//       .OnFail([this](const std::string& msg) { ShowToast(msg); })
//       .OnSuccess([this](ResponseInfo<JNovelInfo>& r) { Show(*r.data); })
//       .Send(this);
#include <span>
#include <string>
#include <vector>

#include "net/AnswerRecords.h"
#include "net/RequestRecords.h"
#include "net/commands/CommandInfo.h"
#include "net/commands/NetCommand.h"
#include "platform/BridgeRecords.h"
#include "story/ChapterRecords.h"
#include "story/ContentRecords.h"
#include "story/ReadingRecords.h"
#include "story/StoreRecords.h"
#include "story/UpdateRecords.h"
#include "story/UserRecords.h"

class NetCommands {
public:
    // 1000, version check at `checkBase` (an entry of clist or INIT_URL, without "/api/v2").
    static NetCommand<CheckUpdate> VersionCheck(const std::string& checkBase, const std::string& resversion, const std::string& datversion);
    // 1301, error report; nobody reads the answer.
    static NetCommand<EmptyCls> ErrorReport(const std::string& errordata);
    // 10003, account login; the password is trimmed and RSA-encrypted.
    static NetCommand<JUserInfo> AccountLogin(const std::string& username, const std::string& pwd);
    // 10010, login with a platform login result; empty values are left out.
    static NetCommand<JUserInfo> PlatformLogin(const PUserInfo& user);
    // 10020, deletes the reader's account and its data on the server; never retried.
    static NetCommand<EmptyCls> DeleteAccount();
    // 50010, unread messages.
    static NetCommand<JUnRead> UnReadMsg();
    // 50100, the novel.
    static NetCommand<JNovelInfo> NovelInfo();
    // 50101 from the main panel: answer to 6006.
    static NetCommand<JStartRead> StartRead(bool replay);
    // 50101 from the top menu, for a story line: callbacks.
    static NetCommand<JStartRead> StartReadLine(bool replay, int dlcid);
    // 50190, the diary list.
    static NetCommand<std::vector<JParentDialyInfo>> DialyList();
    // 50203, the reader's attributes.
    static NetCommand<JAttrInfo> AttrInfo();
    // 50205, the chapter after this one (encrypted; `time` is the request time).
    static NetCommand<JStartRead> NextChapter(int chapterid, int branchid);
    // 50250, the save slots.
    static NetCommand<std::vector<JStoreinfo>> StoreList();
    // 50251, saves a slot.
    static NetCommand<JStoreinfo> SaveStore(const JReqStoreInfo& store);
    // 50252, reads a slot.
    static NetCommand<JStartRead> ReadStore(int storeid);
    // 50253, synchronises the reading position (`novelid` is set to the novel's).
    static NetCommand<EmptyCls> SyncProgress(bool cfirst, JReqStoreInfo store);
    // 50254, the retry button of an ending.
    static NetCommand<JStartRead> RetryChapter(int chapterid);
    // 50260, the options to retry.
    static NetCommand<std::vector<int>> RetryOption(int rootchapterid, int chapterid, int conid);
    // 50261, commits the chosen options.
    static NetCommand<JOptionResult> CommitOption(int rootchapterid, int chapterid, int conid, const std::vector<int>& opids, int conindex, int branchid);
    // 50262, which branch a branch point enters.
    static NetCommand<JStartRead> CheckBranch(int chapterid, int conid);
    // 50264, an attribute node.
    static NetCommand<JOptionResult> AttrCheck(int chapterid, int conid);
    // 50265, the name the reader entered.
    static NetCommand<std::vector<JRoleName>> SetRoleName(int chapterid, int conid, const std::string& name, int roleid);
    // 50271, a reasoning check.
    static NetCommand<JAnyResult> CheckReaone(int chapterid, int conid);
    // 50301, the character map.
    static NetCommand<std::vector<JRoleInfo>> MapList();
    // 50312, revealed names.
    static NetCommand<std::vector<JRoleName>> ReplaceRoleName(int chapterid, int type, int rootchapterid, int branchid, int roleid, int conid);
    // 50314, unlocks characters.
    static NetCommand<std::vector<int>> UnlockRole(const std::vector<int>& roleids, int conid, int rootchapterid, int chapterid, int branchid, int conindex);
    // 50315, an unlock node; the answer is not read.
    static NetCommand<EmptyCls> UnlockRoleDesc(int roleid, int conid);
    // 50500, a collected clue fragment.
    static NetCommand<EmptyCls> CollectDebris(int chapterid, int clueid, int roleid, int conid);
    // 50501, reasoning with the ticked fragments in tick order.
    static NetCommand<JClueAnalysis> StartAnalysis(const std::vector<int>& clueids, int chapterid, int conid);
    // 50510, the fragments of a clue screen.
    static NetCommand<std::vector<JClueInfo>> DebrisList(int chapterid, int conid);
    // 50511, the reasoning notes: page 1 of 99.
    static NetCommand<JListReasonNote> ReasonNoteList();
    // 50511, one page of the reasoning notes (the notes screen reads on while
    // the answer says there is a next page).
    static NetCommand<JListReasonNote> ReasonNoteList(int page, int pagesize);
    // 50525, the reading data of the diary.
    static NetCommand<JUserReadData> UserReadData();
    // 60110, revive at an ending.
    static NetCommand<JStartRead> Revive(int branchid, int chapterid);
    // 60111, confirms an earned reward.
    static NetCommand<EmptyCls> SureShare(const ReqSureShareInfo& info);
    // 60112, unlocks a save slot.
    static NetCommand<JUnlockStoreInfo> UnlockStore(int actype, int index);
    // 60120, a reasoning hint.
    static NetCommand<JTipInfo> ReasonTip(int chapterid, int conid);
    // 60121, a questioning hint.
    static NetCommand<JTipInfo> AskTip(int chapterid, int conid, int branchid);

    // Ids joined by "," without blanks.
    static std::string JoinIds(const std::vector<int>& ids);

    // Every row, one per builder, in catalogue order.
    static std::span<const CommandInfo> Catalogue();
};
