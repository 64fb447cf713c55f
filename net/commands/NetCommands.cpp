/*
 * Turns typed calls into ready but unsent requests, one builder per row of a fixed catalogue. A
 * builder passes its row to Make, which creates the message with the row's command number, back
 * id, retry flag and address, then adds its own business fields, plain or encrypted. The returned
 * command keeps a pointer to the row, and later takes its success rule and way of sending from
 * there. The caller attaches callbacks and calls Send, so nothing leaves the device in this code.
 * The row, the answer type given to Make and the fields have to describe the same server command,
 * and the compiler checks none of that.
 */
#include "net/commands/NetCommands.h"

#include "net/SYSTEM_DEFINE.h"
#include "net/payload/RequestSign.h"
#include "net/payload/RsaUtils.h"

namespace {
using B = eCommandBase;
using A = eAnswerKind;
using S = eSendKind;

// Row order is the order of the builders below.
enum Row : size_t {
    // Names carry the command number, and 50101 needs two because it is sent in two ways. RowCount
    // has to stay last, since it sizes the table.
    R1000, R1301, R10003, R10010, R10020, R50010, R50100, R50101Back, R50101Line, R50190, R50203, R50205, R50250, R50251, R50252,
    R50253, R50254, R50260, R50261, R50262, R50264, R50265, R50271, R50301, R50312, R50314, R50315, R50500, R50501,
    R50510, R50511, R50525, R60110, R60111, R60112, R60120, R60121, RowCount
};

// Indexed by Row, so both lists must change together: R50101Line is 8, and the ninth entry here is
// the 50101 with AllSuccess and Loading. Swapped entries still compile, and a forgotten one leaves
// a default row with command 0 at the end. Rows read through a back message have a nonzero back
// id, all others have 0. Both logins share 6003, so the id alone does not tell which of them was
// answered.
constexpr CommandInfo kRows[RowCount] = {
    { 1000, B::Check, A::AllSuccess, 0, false, S::Plain },
    { 1301, B::Game, A::NotRead, 0, false, S::Plain },
    { 10003, B::Login, A::Back, 6003, false, S::Direct },
    { 10010, B::Login, A::Back, 6003, false, S::Direct },
    { 10020, B::Game, A::Success, 0, false, S::Loading },
    { 50010, B::Game, A::Back, 6025, false, S::Direct },
    { 50100, B::Game, A::AllSuccess, 0, false, S::Loading },
    { 50101, B::Game, A::Back, 6006, false, S::Direct },
    { 50101, B::Game, A::AllSuccess, 0, false, S::Loading },
    { 50190, B::Game, A::Back, 6037, false, S::Direct },
    { 50203, B::Game, A::Back, 6036, false, S::Direct },
    { 50205, B::Game, A::AllSuccess, 0, false, S::Plain },
    { 50250, B::Game, A::AllSuccess, 0, false, S::Plain },
    { 50251, B::Game, A::Back, 6023, false, S::Direct },
    { 50252, B::Game, A::Back, 6022, false, S::Plain },
    { 50253, B::Game, A::AllSuccess, 0, false, S::Plain },
    { 50254, B::Game, A::Back, 47, false, S::Direct },
    { 50260, B::Game, A::AllSuccess, 0, true, S::Loading },
    { 50261, B::Game, A::Back, 6012, false, S::Direct },
    { 50262, B::Game, A::AllSuccess, 0, false, S::Plain },
    { 50264, B::Game, A::Back, 6019, false, S::Direct },
    { 50265, B::Game, A::Back, 6015, false, S::Direct },
    { 50271, B::Game, A::AllSuccess, 0, false, S::Plain },
    { 50301, B::Game, A::Back, 6035, false, S::Direct },
    { 50312, B::Game, A::AllSuccess, 0, true, S::Plain },
    { 50314, B::Game, A::Back, 6017, true, S::Direct },
    { 50315, B::Game, A::Back, 6018, false, S::Direct },
    { 50500, B::Game, A::AllSuccess, 0, false, S::Plain },
    { 50501, B::Game, A::Back, 6028, false, S::Direct },
    { 50510, B::Game, A::Back, 6029, false, S::Direct },
    { 50511, B::Game, A::Back, 6024, false, S::Direct },
    { 50525, B::Game, A::AllSuccess, 0, false, S::Loading },
    { 60110, B::Game, A::Back, 46, false, S::Loading },
    { 60111, B::Game, A::Success, 0, true, S::Loading },
    { 60112, B::Game, A::AllSuccess, 0, false, S::Loading },
    { 60120, B::Game, A::AllSuccess, 0, false, S::Plain },
    { 60121, B::Game, A::AllSuccess, 0, false, S::Loading },
};

// The common first step of the builders. checkBase matters only to a row with the Check base; the
// other bases ignore it.
template <class T>
NetCommand<T> Make(Row row, const std::string& checkBase = {})
{
    // Has to be a reference into the static table: NetCommand stores the address of info, and a
    // local copy would be gone once this returns.
    const CommandInfo& info = kRows[row];
    auto msg = MsgNetHttp::Create(info.cmd, info.backId);
    msg->SetAutoRetry(info.autoRetry);
    switch (info.base) {
    case B::Game: break; // resolved at every attempt
    // Unlike the game address, this one is read while the command is being built. A login command
    // made before the server directory is in force gets just "/api/v2", so build it after the
    // bootstrap.
    case B::Login: msg->SetServerUrl(SYSTEM_DEFINE::GetLoginUrl()); break;
    // The base must come without the API path, which is appended here.
    case B::Check: msg->SetServerUrl(checkBase + SYSTEM_DEFINE::API_PATH); break;
    }
    return NetCommand<T>(std::move(msg), info);
}
}

// The view covers static storage, so it stays valid for the whole run, and its entries are in Row
// order.
std::span<const CommandInfo> NetCommands::Catalogue() { return { kRows, RowCount }; }

// Writes the ids in the given order, duplicates included: {4, 9, 4} becomes "4,9,4", a single id
// has no comma, and an empty list gives an empty string.
std::string NetCommands::JoinIds(const std::vector<int>& ids)
{
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The separator goes before every id but the first, which leaves no trailing comma.
        if (i)
            out += ',';
        out += std::to_string(ids[i]);
    }
    return out;
}

// The only builder that takes its server address from the caller, so the same check can be built
// for several addresses.
NetCommand<CheckUpdate> NetCommands::VersionCheck(const std::string& checkBase, const std::string& resversion, const std::string& datversion)
{
    auto c = Make<CheckUpdate>(R1000, checkBase);
    c.Msg().AddBusinfo("resversion", resversion).AddBusinfo("datversion", datversion);
    return c;
}

NetCommand<EmptyCls> NetCommands::ErrorReport(const std::string& errordata)
{
    auto c = Make<EmptyCls>(R1301);
    c.Msg().AddBusinfo("errordata", errordata);
    return c;
}

// Both texts are trimmed first, the password before its encryption, so surrounding blanks never
// become part of the encrypted value. An encryption failure is only logged: the command is still
// returned, without "pwd", and the caller cannot tell from the return value.
NetCommand<JUserInfo> NetCommands::AccountLogin(const std::string& username, const std::string& pwd)
{
    auto c = Make<JUserInfo>(R10003);
    c.Msg().AddBusinfo("username", RequestSign::Trim(username));
    // Without the server key the password is left out rather than sent in clear.
    auto encrypted = RsaUtils::Encrypt(RequestSign::Trim(pwd));
    if (encrypted)
        c.Msg().AddBusinfo("pwd", encrypted.Value());
    else
        engine::Log::Error("加密密码失败:" + encrypted.Error());
    c.Msg().AddBusinfo("debug", 0);
    return c;
}

// The record's names differ from the request's: token travels as "openid" and uid as "userid".
NetCommand<JUserInfo> NetCommands::PlatformLogin(const PUserInfo& user)
{
    auto c = Make<JUserInfo>(R10010);
    MsgNetHttp& m = c.Msg();
    // Empty values are omitted altogether, so the server gets no key for them. The type does not
    // pass through here and is sent whatever its value.
    auto add = [&m](const char* key, const std::string& value) {
        if (!value.empty())
            m.AddBusinfo(key, value);
    };
    m.AddBusinfo("type", user.type);
    add("openid", user.token);
    add("userid", user.uid);
    add("timestamp", user.timestamp);
    add("username", user.username);
    add("nickname", user.nickname);
    add("sdk", user.sdk);
    return c;
}

NetCommand<EmptyCls> NetCommands::DeleteAccount() { return Make<EmptyCls>(R10020); }

NetCommand<JUnRead> NetCommands::UnReadMsg() { return Make<JUnRead>(R50010); }

NetCommand<JNovelInfo> NetCommands::NovelInfo() { return Make<JNovelInfo>(R50100); }

// The 50101 variant answered through back message 6006 and sent directly, without network check or
// loading indicator.
NetCommand<JStartRead> NetCommands::StartRead(bool replay)
{
    auto c = Make<JStartRead>(R50101Back);
    c.Msg().AddBusinfo("replay", replay);
    return c;
}

// Same command number as StartRead, but for a typed callback that needs data, with the loading
// indicator. The line id goes into the request's common part, not among the business fields.
NetCommand<JStartRead> NetCommands::StartReadLine(bool replay, int dlcid)
{
    auto c = Make<JStartRead>(R50101Line);
    c.Msg().AddBusinfo("replay", replay).SetCommonLineID(dlcid);
    return c;
}

NetCommand<std::vector<JParentDialyInfo>> NetCommands::DialyList() { return Make<std::vector<JParentDialyInfo>>(R50190); }

NetCommand<JAttrInfo> NetCommands::AttrInfo() { return Make<JAttrInfo>(R50203); }

// The chapter, branch and request time travel together in one encrypted record, with the time as
// text.
NetCommand<JStartRead> NetCommands::NextChapter(int chapterid, int branchid)
{
    auto c = Make<JStartRead>(R50205);
    ReqNextChapter req;
    req.chapterid = chapterid;
    req.branchid = branchid;
    req.time = std::to_string(CommonInfos::RequestTime());
    c.Msg().AddEncrypData(req);
    return c;
}

NetCommand<std::vector<JStoreinfo>> NetCommands::StoreList() { return Make<std::vector<JStoreinfo>>(R50250); }

// The record is sent just as the caller filled it, its novelid included; SyncProgress overwrites
// that field instead.
NetCommand<JStoreinfo> NetCommands::SaveStore(const JReqStoreInfo& store)
{
    auto c = Make<JStoreinfo>(R50251);
    c.Msg().AddEncrypData(store, "storeinfo");
    return c;
}

NetCommand<JStartRead> NetCommands::ReadStore(int storeid)
{
    auto c = Make<JStartRead>(R50252);
    c.Msg().AddBusinfo("storeid", storeid);
    return c;
}

// Takes the store by value because it changes novelid, and the caller's record must stay as it
// was.
NetCommand<EmptyCls> NetCommands::SyncProgress(bool cfirst, JReqStoreInfo store)
{
    auto c = Make<EmptyCls>(R50253);
    // Copied from this message's common part so that the record and the request around it name the
    // same novel. It has to be set before the record is handed over for encryption below.
    store.novelid = c.Msg().CommInfos.novelid;
    c.Msg().AddBusinfo("cfirst", cfirst).AddEncrypData(store, "storeinfo");
    return c;
}

NetCommand<JStartRead> NetCommands::RetryChapter(int chapterid)
{
    auto c = Make<JStartRead>(R50254);
    c.Msg().AddBusinfo("chapterid", chapterid);
    return c;
}

// One of the four commands whose row turns automatic retry on.
NetCommand<std::vector<int>> NetCommands::RetryOption(int rootchapterid, int chapterid, int conid)
{
    auto c = Make<std::vector<int>>(R50260);
    c.Msg().AddBusinfo("rootchapterid", rootchapterid).AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid);
    return c;
}

// All chosen options travel in the single field "opid": {4, 9} is sent as "4,9", and no choice as
// an empty string.
NetCommand<JOptionResult> NetCommands::CommitOption(int rootchapterid, int chapterid, int conid, const std::vector<int>& opids, int conindex, int branchid)
{
    auto c = Make<JOptionResult>(R50261);
    c.Msg()
        .AddBusinfo("rootchapterid", rootchapterid)
        .AddBusinfo("chapterid", chapterid)
        .AddBusinfo("conid", conid)
        .AddBusinfo("opid", JoinIds(opids))
        .AddBusinfo("conindex", conindex)
        .AddBusinfo("branchid", branchid);
    return c;
}

NetCommand<JStartRead> NetCommands::CheckBranch(int chapterid, int conid)
{
    auto c = Make<JStartRead>(R50262);
    c.Msg().AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid);
    return c;
}

NetCommand<JOptionResult> NetCommands::AttrCheck(int chapterid, int conid)
{
    auto c = Make<JOptionResult>(R50264);
    c.Msg().AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid);
    return c;
}

NetCommand<std::vector<JRoleName>> NetCommands::SetRoleName(int chapterid, int conid, const std::string& name, int roleid)
{
    auto c = Make<std::vector<JRoleName>>(R50265);
    c.Msg().AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid).AddBusinfo("name", name).AddBusinfo("roleid", roleid);
    return c;
}

NetCommand<JAnyResult> NetCommands::CheckReaone(int chapterid, int conid)
{
    auto c = Make<JAnyResult>(R50271);
    c.Msg().AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid);
    return c;
}

NetCommand<std::vector<JRoleInfo>> NetCommands::MapList() { return Make<std::vector<JRoleInfo>>(R50301); }

NetCommand<std::vector<JRoleName>> NetCommands::ReplaceRoleName(int chapterid, int type, int rootchapterid, int branchid, int roleid, int conid)
{
    auto c = Make<std::vector<JRoleName>>(R50312);
    c.Msg()
        .AddBusinfo("chapterid", chapterid)
        .AddBusinfo("type", type)
        .AddBusinfo("rootchapterid", rootchapterid)
        .AddBusinfo("branchid", branchid)
        .AddBusinfo("roleid", roleid)
        .AddBusinfo("conid", conid);
    return c;
}

// The ids share one "roleid" field as a comma-separated list, while UnlockRoleDesc sends a single
// number under the same key.
NetCommand<std::vector<int>> NetCommands::UnlockRole(const std::vector<int>& roleids, int conid, int rootchapterid, int chapterid, int branchid, int conindex)
{
    auto c = Make<std::vector<int>>(R50314);
    c.Msg()
        .AddBusinfo("roleid", JoinIds(roleids))
        .AddBusinfo("conid", conid)
        .AddBusinfo("rootchapterid", rootchapterid)
        .AddBusinfo("chapterid", chapterid)
        .AddBusinfo("branchid", branchid)
        .AddBusinfo("conindex", conindex);
    return c;
}

NetCommand<EmptyCls> NetCommands::UnlockRoleDesc(int roleid, int conid)
{
    auto c = Make<EmptyCls>(R50315);
    c.Msg().AddBusinfo("roleid", roleid).AddBusinfo("conid", conid);
    return c;
}

NetCommand<EmptyCls> NetCommands::CollectDebris(int chapterid, int clueid, int roleid, int conid)
{
    auto c = Make<EmptyCls>(R50500);
    c.Msg().AddBusinfo("chapterid", chapterid).AddBusinfo("clueid", clueid).AddBusinfo("roleid", roleid).AddBusinfo("conid", conid);
    return c;
}

NetCommand<JClueAnalysis> NetCommands::StartAnalysis(const std::vector<int>& clueids, int chapterid, int conid)
{
    auto c = Make<JClueAnalysis>(R50501);
    // This list is wrapped in brackets, unlike the bare lists of CommitOption and UnlockRole: {4,
    // 9} becomes "[4,9]" and an empty list "[]".
    c.Msg().AddBusinfo("clueids", "[" + JoinIds(clueids) + "]").AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid);
    return c;
}

NetCommand<std::vector<JClueInfo>> NetCommands::DebrisList(int chapterid, int conid)
{
    auto c = Make<std::vector<JClueInfo>>(R50510);
    c.Msg().AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid);
    return c;
}

// Asks for page 1 with a page size of 99; a caller that needs further pages has to use the
// overload with explicit paging.
NetCommand<JListReasonNote> NetCommands::ReasonNoteList() { return ReasonNoteList(1, 99); }

NetCommand<JListReasonNote> NetCommands::ReasonNoteList(int page, int pagesize)
{
    auto c = Make<JListReasonNote>(R50511);
    c.Msg().AddBusinfo("page", page).AddBusinfo("pagesize", pagesize);
    return c;
}

NetCommand<JUserReadData> NetCommands::UserReadData() { return Make<JUserReadData>(R50525); }

// The action type is fixed to the advertisement one, so the caller cannot choose another. This is
// the only command answered through a back message that also shows the loading indicator.
NetCommand<JStartRead> NetCommands::Revive(int branchid, int chapterid)
{
    auto c = Make<JStartRead>(R60110);
    ReqReviveInfo req;
    req.branchid = branchid;
    req.chapterid = chapterid;
    req.actype = static_cast<int>(eActionType::TYPE_AD);
    c.Msg().AddEncrypData(req);
    return c;
}

NetCommand<EmptyCls> NetCommands::SureShare(const ReqSureShareInfo& info)
{
    auto c = Make<EmptyCls>(R60111);
    // The row turns automatic retry on and this sets its count to 3; the other retrying commands
    // set no count here.
    c.Msg().SetRetryCount(3).AddEncrypData(info);
    return c;
}

// Here the caller picks the action type, unlike in Revive and the two tip commands.
NetCommand<JUnlockStoreInfo> NetCommands::UnlockStore(int actype, int index)
{
    auto c = Make<JUnlockStoreInfo>(R60112);
    ReqUnlockStore req;
    req.actype = actype;
    req.index = index;
    c.Msg().AddEncrypData(req);
    return c;
}

NetCommand<JTipInfo> NetCommands::ReasonTip(int chapterid, int conid)
{
    auto c = Make<JTipInfo>(R60120);
    ReqReasonTip req;
    req.chapterid = chapterid;
    req.conid = conid;
    req.actype = static_cast<int>(eActionType::TYPE_AD);
    // The same three values go out twice, in the encrypted record and as plain fields. The plain
    // "actype" is read back from req so that the two copies cannot differ.
    c.Msg().AddEncrypData(req).AddBusinfo("chapterid", chapterid).AddBusinfo("conid", conid).AddBusinfo("actype", req.actype);
    return c;
}

NetCommand<JTipInfo> NetCommands::AskTip(int chapterid, int conid, int branchid)
{
    auto c = Make<JTipInfo>(R60121);
    ReqAskInfo req;
    req.chapterid = chapterid;
    req.conid = conid;
    req.branchid = branchid;
    req.actype = static_cast<int>(eActionType::TYPE_AD);
    // As in ReasonTip, each value is sent both encrypted and plain, here with the branch as well.
    // A field added to one copy has to be added to the other by hand, as nothing links them.
    c.Msg()
        .AddEncrypData(req)
        .AddBusinfo("chapterid", chapterid)
        .AddBusinfo("conid", conid)
        .AddBusinfo("branchid", branchid)
        .AddBusinfo("actype", req.actype);
    return c;
}
