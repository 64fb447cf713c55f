// The controller's node actions against the server, the choice commits, the
// next chapter, the unread counts and the top menu.
#include <algorithm>

#include "engine/core/Log.h"
#include "net/MsgHttpBack.h"
#include "net/NetEnvironment.h"
#include "net/commands/NetCommands.h"
#include "reading/LogicRead.h"
#include "startup/GlobalGameConfig.h"

using engine::Log;

namespace {

std::string JoinIds(const std::vector<int>& ids) { return NetCommands::JoinIds(ids); }

// Returns the first value stored under the key, or an empty string when the request carries no
// such key.
std::string ParamOf(const MsgNetHttp& request, const std::string& key)
{
    for (const auto& [name, value] : request.BusiInfo)
        if (name == key)
            return value;
    return {};
}

} // namespace

// Compares the conid the request was sent with, as text, against the node shown now; the answer's
// own data is not consulted. A request for conid 120 answered while 121 is shown gives false, and
// so does a request without a conid, since the empty string equals no number. True also means that
// mCurrCont holds a node, so callers may dereference it afterwards.
bool LogicRead::IsForCurrentNode(MsgBase& msg) const
{
    auto* back = msg.TryAs<MsgHttpBack>();
    if (!back || !back->OriginMsg || !mCurrCont)
        return false;
    return ParamOf(*back->OriginMsg, "conid") == std::to_string(mCurrCont->conid);
}

// ---- committing a choice ----

void LogicRead::DOCommitOPtion(MsgData<std::vector<int>>& msg)
{
    // Kept before the node check and before sending, because DOShowCommitOption needs the ids and
    // the type for its event and to tell a questioning scene from an ordinary choice.
    mCommitOption = ReadCommitOption { msg.data, msg.Type };
    if (!mCurrCont) {
        Log::Warning("提交选项时没有当前节点");
        return;
    }
    NetCommands::CommitOption(mRootChapterInfo.rootchapterid, mCurrChapterInfo.chapterid, mCurrCont->conid, msg.data,
        mCurrCont->index, mCurrCont->branchid)
        .Send(this);
}

// The event is sent first, so an answer that comes too late is still counted. After that a late
// answer is dropped, a failed one leaves the node held for another choice, and a successful one
// releases it.
void LogicRead::DOShowCommitOption(MsgBase& msg)
{
    auto answer = msg.TryChangeToMsgNetBack<JOptionResult>();
    // Tests success alone, not isAllSuccess as the other handlers do: a successful answer without
    // a result must still release the node, which the last branch below does.
    bool success = answer && answer->isSuccess();
    bool hasChapter = mCurrChapterInfo.isNotNull();
    Track("#choose_option",
        { { "#cid", hasChapter ? std::to_string(mCurrChapterInfo.chapterid) : "" },
            { "#bid", hasChapter ? std::to_string(mCurrChapterInfo.branchid) : "" },
            { "#oid", mCommitOption ? JoinIds(mCommitOption->ids) : "" },
            { "#op_type", mCommitOption ? std::to_string(mCommitOption->Type) : "" }, { "#op_suc", success ? "1" : "0" } });
    // Without a remembered commit the answer is treated as one to an ordinary choice.
    bool inAsk = mCommitOption && mCommitOption->Type == static_cast<int>(eOptionType::OPT_TYPE_ASK);
    // A result belongs to the choice it answers: played at a later node its
    // replies would land in the wrong place.
    if (!IsForCurrentNode(msg)) {
        Log::Warning("选项结果不属于当前节点，已忽略");
        return;
    }

    if (!success) {
        ShowToast("错误: " + (answer ? answer->msg : std::string()));
        if (inAsk) {
            // Nothing in this branch releases the node, so the reader stays at the choice. The -1
            // is passed on as the answer type and plays no success sound, since only 1 does.
            SendAnswerTypeTOUI(-1);
            mAskAnswerlist.clear();
        } else {
            SendMsg(ChannelUI::UIClearOptionSelect);
        }
        return;
    }

    // Stored before the release further down, so that the reading step finds the result in place
    // when it wakes.
    mOptionResult = answer->data;
    if (auto* sync = AsyncHelper())
        sync->StartStartToAsyncDelay(1, false);
    if (mOptionResult && !mOptionResult->isNull()) {
        SendAttrChangeTOUI(*mOptionResult);
        if (inAsk) {
            SendAnswerTypeTOUI(mOptionResult->answertype);
            mAskAnswerlist.clear();
        }
        // ReleaseHeldNode takes the id and checks the hold again, so a second answer to the same
        // choice cannot push the reader past the following node.
        ReleaseHeldNode(mCurrCont->conid);
        SendMsg(ChannelUI::UIEndOptionSelect);
    } else {
        // A success without a usable result clears both the choice and its result, so nothing
        // stale is left for later steps, and still lets the reader go on.
        mCommitOption.reset();
        mOptionResult.reset();
        ReleaseHeldNode(mCurrCont->conid);
    }
}

void LogicRead::SendAttrChangeTOUI(const JOptionResult& result)
{
    // An empty list sends no message, so the attribute panel is not called up with nothing to
    // show.
    if (result.skulist.empty())
        return;
    MsgUIAttrChange change;
    change.skulist = result.skulist;
    SendMsg(change);
}

void LogicRead::SendAnswerTypeTOUI(int answerType)
{
    if (answerType == 1)
        SendMsg(MsgData<eSoundType>(ChannelAudio::EffectType, eSoundType::TYPE_SUCCESS));
    SendMsg(MsgData<int>(ChannelUI::UIShowAskResult, answerType));
}

void LogicRead::DoRetryAsk()
{
    // The running reading step must stop before its state is reset, or it could go on with
    // half-cleared fields. The second stop makes sure that nothing started in between runs beside
    // the new load. The chapter id is read after the reset, so ResetReadingState has to leave
    // mCurrChapterInfo in place; the empty store info means no saved place is passed on.
    StopAllCoroutines();
    ResetReadingState();
    StopAllCoroutines();
    StartCoroutine(ShowChapterInfo(mCurrChapterInfo.chapterid, {}, {}));
}

// ---- node actions ----

void LogicRead::DOCheckBranch(const JConInfo& con)
{
    // Taps are blocked while the request is under way and allowed again in OnResult. The failure
    // text asks the reader to tap for another try, so the block must not outlast the request.
    SetNextClickActive(false);
    // The handlers capture this and may run after the controller is gone; each checks the token
    // before it touches a member. The other requests in this file follow the same pattern.
    auto alive = AliveToken();
    const int conid = con.conid;
    NetCommands::CheckBranch(mCurrChapterInfo.chapterid, con.conid)
        .OnResult([this, alive] {
            if (!alive.expired())
                SetNextClickActive(true);
        })
        .OnFail([this, alive](const std::string& error) {
            // The node is not released here: it stays held, so the check can be repeated from the
            // same place.
            if (!alive.expired())
                ShowToast("进入支线失败,点击重试: " + error);
        })
        .OnSuccess([this, alive, conid](ResponseInfo<JStartRead>& answer) {
            if (alive.expired())
                return;
            // The node may have been released or replaced while the request was under way. Opening
            // a branch then would pull the reader away from a later place, so it must be the same
            // node and still be held.
            if (!mHeldByNode || !mCurrCont || mCurrCont->conid != conid) {
                Log::Info("支线结果不属于当前节点，已忽略");
                return;
            }
            // A positive chapter id opens that chapter in place of the current one, so the held
            // node needs no release. With id 0, or no data, there is no branch to enter and
            // reading goes on in this chapter.
            if (answer.data && answer.data->chapterinfo.chapterid > 0)
                DoShowStartChapter(answer.data->chapterinfo, {});
            else
                ReleaseHeldNode(conid);
        })
        .Send(this);
}

void LogicRead::DOReplaceRoleName(const JConInfo& con)
{
    auto alive = AliveToken();
    // Copied because con is a reference that may no longer be valid when the handlers run.
    const int type = con.type;
    const int conid = con.conid;
    NetCommands::ReplaceRoleName(mCurrChapterInfo.chapterid, con.type, mRootChapterInfo.chapterid,
        mCurrChapterInfo.branchid, con.roleid, con.conid)
        .OnSuccess([this, alive](ResponseInfo<std::vector<JRoleName>>& answer) {
            // The answer replaces the whole list; it is not merged into the names already held.
            if (!alive.expired() && answer.data)
                mRoleHideList = *answer.data;
        })
        .OnFail([this, alive, type](const std::string& error) {
            if (!alive.expired())
                ShowToast("角色名字修改失败" + std::to_string(type) + "：" + error);
        })
        .OnResult([this, alive, conid] {
            // The release hangs on the end of the request, not on its success: a failed renaming
            // costs the reader a message, not the way forward.
            if (!alive.expired())
                ReleaseHeldNode(conid);
        })
        .Send(this);
}

// Has no handlers of its own; the answer is dealt with in DOAttrCheckBack, which matches it to the
// node by the conid sent here.
void LogicRead::DOAttrCheck(const JConInfo& con) { NetCommands::AttrCheck(mCurrChapterInfo.chapterid, con.conid).Send(this); }

// Reading goes on past an attribute node once its changes have been handed
// to the attribute panel, and only then: the panel lies over the text and
// needs no answer, and content would otherwise stop at such a node for good.
// Taps do not release it (the view repeats the check on a tap instead), so a
// failed check holds the node until the next tap asks again.
void LogicRead::DOAttrCheckBack(MsgBase& msg)
{
    auto answer = msg.TryChangeToMsgNetBack<JOptionResult>();
    if (!answer || !answer->isAllSuccess()) {
        ShowToast(answer ? answer->msg : std::string());
        return;
    }
    // Sent before the node is checked, so changes from a late answer still reach the panel; only
    // the release and the jump depend on the node.
    SendAttrChangeTOUI(*answer->data);
    // A repeated check can bring two answers for one node. The first clears the hold, and the
    // second then stops here although its conid still matches.
    if (!IsForCurrentNode(msg) || !mCurrCont || !Is(mCurrCont->type, eConType::Property103) || !mHeldByNode)
        return;
    // An attribute brought low enough ends in its death chapter: the server
    // has already moved the reader there, so reading follows.
    if (answer->data->chapterinfo.isNotNull()) {
        // Cleared before the chapter opens, so that another answer for this node can neither open
        // the chapter again nor release a node in it.
        mHeldByNode = false;
        DoShowStartChapter(answer->data->chapterinfo, {});
        return;
    }
    ReleaseHeldNode(mCurrCont->conid);
}

void LogicRead::DOShowInputName(const JConInfo& con)
{
    MsgUIInputName input;
    input.Type = 0;
    input.Text = INPUT_NAME_PROPOSAL;
    // The ids are copied when the panel opens, so the name is sent for the node that asked for it,
    // whenever the reader confirms. The node stays held until DOSetRoleNameBack gets a successful
    // answer.
    input.ActionSure = [this, alive = AliveToken(), chapterid = mCurrChapterInfo.chapterid, conid = con.conid,
                           roleid = con.roleid](std::string name) {
        if (!alive.expired())
            NetCommands::SetRoleName(chapterid, conid, name, roleid).Send(this);
    };
    SendMsg(input);
}

void LogicRead::DOSetRoleNameBack(MsgBase& msg)
{
    auto answer = msg.TryChangeToMsgNetBack<std::vector<JRoleName>>();
    if (!answer || !answer->isAllSuccess()) {
        ShowToast("设置名字失败:" + (answer ? answer->msg : std::string()));
        return;
    }
    // The new names are in place before the release, so the nodes that follow can use them. On
    // failure the method has already returned: the input panel is not told to hide and the node
    // stays held.
    mRoleNameList = *answer->data;
    SendMsg(std::static_pointer_cast<MsgBase>(MsgUIInputName::Hide()));
    // The names and the panel are updated for any successful answer, but only one for the current
    // node lets reading go on.
    if (IsForCurrentNode(msg))
        ReleaseHeldNode(mCurrCont->conid);
}

void LogicRead::DOUnlockRoleDesc(const JConInfo& con) { NetCommands::UnlockRoleDesc(con.roleid, con.conid).Send(this); }

// Asks the server for the speaker and the roles addressed, less those already unlocked. With
// speaker 5, addressed roles 7 and 9, and 5 and 9 unlocked, only 7 is sent; when none is left
// there is no request.
void LogicRead::UnlockRole(const JConInfo& con)
{
    if (!con.roledata.IsNotNull())
        return;
    std::vector<int> ids;
    if (con.roledata.say.roleid > 0)
        ids.push_back(con.roledata.say.roleid);
    for (const auto& role : con.roledata.to)
        ids.push_back(role.roleid);
    // The list grows only when an answer arrives, so a role whose request failed is asked for
    // again at the next node that names it.
    std::erase_if(ids, [this](int id) {
        return std::find(mUnlockRoleIDList.begin(), mUnlockRoleIDList.end(), id) != mUnlockRoleIDList.end();
    });
    if (ids.empty())
        return;
    NetCommands::UnlockRole(ids, con.conid, mRootChapterInfo.chapterid, mCurrChapterInfo.chapterid,
        mCurrChapterInfo.branchid, con.index)
        .Send(this);
}

void LogicRead::DOUnlockRoleBack(MsgBase& msg)
{
    auto answer = msg.TryChangeToMsgNetBack<std::vector<int>>();
    if (!answer || !answer->isAllSuccess())
        return;
    // Failures return silently above, since unlocking runs beside the reading and holds no node.
    mUnlockRoleIDList.insert(mUnlockRoleIDList.end(), answer->data->begin(), answer->data->end());
    MsgUITopMenuPoint point;
    point.Type = static_cast<int>(eReadTopMenuType::TYPE_MAP);
    point.Show = true;
    SendMsg(point);
}

void LogicRead::CheckReaone(int conid)
{
    SetNextClickActive(false);
    auto alive = AliveToken();
    NetCommands::CheckReaone(mCurrChapterInfo.chapterid, conid)
        .OnResult([this, alive] {
            if (!alive.expired())
                SetNextClickActive(true);
        })
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                ShowToast(error);
        })
        .OnSuccess([this, alive, conid](ResponseInfo<JAnyResult>& answer) {
            // A check answered after reading went on releases nothing.
            if (alive.expired() || !mCurrCont || mCurrCont->conid != conid)
                return;
            // Only finish equal to 1 releases the node. Any other value, or an answer without
            // data, sends the reader to the debris panel and leaves the node waiting for another
            // check.
            if (answer.data && answer.data->finish == 1) {
                mReadingTrigger(true);
                return;
            }
            SendDebrisToUI(true);
            ChangeReadState(eReadingState::Normal);
        })
        .Send(this);
}

void LogicRead::SendDebrisToUI(bool needAny)
{
    MsgUIDebris debris;
    debris.ChapterID = mCurrChapterInfo.chapterid;
    // Stands at 0 when no node is shown.
    debris.ConID = mCurrCont ? mCurrCont->conid : 0;
    debris.NeedAny = needAny;
    SendMsg(debris);
}

// Only announces the find and does not release the node; DOCollectDebrisDone does that once
// collecting is over.
void LogicRead::ShowCollectDebris(int id)
{
    SendMsg(MsgData<eSoundType>(ChannelAudio::EffectType, eSoundType::TYPE_DEBRIS_SHOW));
    MsgCollectDebris collect;
    collect.DebrisID = id;
    collect.ChapterID = mCurrChapterInfo.chapterid;
    collect.ConID = mCurrCont ? mCurrCont->conid : 0;
    collect.RoleID = mCurrCont ? mCurrCont->roleid : 0;
    SendMsg(collect);
}

void LogicRead::DOCollectDebrisDone()
{
    MsgUISetDebris debris;
    debris.CurrNum = -2;
    SendMsg(debris);
    // Releases whatever node is shown, with no id to compare, so this must run only while the
    // collecting node is still current. The save is requested after the release.
    mReadingTrigger(true);
    if (auto* sync = AsyncHelper())
        sync->StartStartToAsyncDelay(1, false);
}

// ---- the next chapter ----

void LogicRead::GetNextChapterInfo()
{
    SetNextClickActive(false);
    // Copied so that the failure event names the chapter that was asked about, even if the current
    // one has changed by then.
    const int chapterid = mCurrChapterInfo.chapterid, branchid = mCurrChapterInfo.branchid;
    Track("#next_chapter", { { "#cid", std::to_string(chapterid) }, { "#bid", std::to_string(branchid) } });
    auto alive = AliveToken();
    NetCommands::NextChapter(chapterid, branchid)
        .OnResult([this, alive] {
            if (!alive.expired())
                SetNextClickActive(true);
        })
        .OnFail([this, alive, chapterid, branchid](const std::string& error) {
            if (alive.expired())
                return;
            // There is no chapter to go on to, so the dialog turns off both its other button and
            // dismissal by a click. Confirming calls this method again, which reads the ids afresh
            // and blocks taps anew.
            MsgUIDialog dialog;
            dialog.ShowText = "获取下一章信息失败：" + error + "，是否重试?";
            dialog.ShowFalse = false;
            dialog.CanClickDismiss = false;
            dialog.FunSure = [this, alive] {
                if (!alive.expired())
                    GetNextChapterInfo();
            };
            SendMsg(dialog);
            Track("#error_nextchapter",
                { { "#cid", std::to_string(chapterid) }, { "#bid", std::to_string(branchid) }, { "#msg", error } });
        })
        .OnSuccess([this, alive](ResponseInfo<JStartRead>& answer) {
            if (!alive.expired() && answer.data)
                DOReceiveNextChapter(*answer.data);
        })
        .Send(this);
}

void LogicRead::DOReceiveNextChapter(const JStartRead& read)
{
    // Nothing of the finished chapter may keep stepping while the next one is prepared.
    StopAllCoroutines();
    if (read.type != static_cast<int>(eBranchType::BRANCH_COPY_FINISH)) {
        DOShowNextChapterInfo(read);
        return;
    }
    ChangeReadState(eReadingState::Normal);
    MsgUIFinish finish;
    finish.Title = read.finishtitle;
    finish.Desc = read.finishintro;
    finish.FinishType = read.finishtype;
    finish.IsFinish = true;
    finish.Type = read.type;
    // Here the finish screen comes first and the next chapter is handled once it closes. The
    // answer is captured by value because the reference is not valid that long.
    finish.ActionHide = [this, alive = AliveToken(), read] {
        if (!alive.expired())
            DOShowNextChapterInfo(read);
    };
    SendMsg(finish);
}

// Sorts the answer three ways: no positive chapter id ends the reading with a tip or a finish
// screen, a resulttype other than 1 moves to a new root chapter, and resulttype 1 opens the
// chapter under the present root.
void LogicRead::DOShowNextChapterInfo(const JStartRead& read)
{
    if (read.chapterinfo.chapterid <= 0) {
        ChangeReadState(eReadingState::Normal);
        // A questioning scene that leads nowhere counts as failed and gets its tip instead of a
        // finish screen.
        if (read.type == static_cast<int>(eBranchType::BRANCH_ASK)) {
            SendAskrTipTOUI(eAskTipType::ASK_TIP_TYPE_FAIL);
            return;
        }
        MsgUIFinish finish;
        finish.BranchID = mCurrChapterInfo.branchid;
        finish.ChapterID = mCurrChapterInfo.chapterid;
        finish.Title = read.finishtitle;
        finish.Desc = read.finishintro;
        // Dead ends and adventures are reported as not finished and carry their branch type; other
        // endings carry the finish type and the egg chapter.
        if (read.type == static_cast<int>(eBranchType::BRANCH_DEAD) || read.type == static_cast<int>(eBranchType::BRANCH_ADVENTURE)) {
            finish.IsFinish = false;
            finish.Type = read.type;
        } else {
            finish.eggchapterinfo = read.eggchapterinfo;
            finish.IsFinish = true;
            finish.FinishType = read.finishtype;
        }
        SendMsg(finish);
        return;
    }
    if (read.resulttype != 1) {
        Log::Info("下一个大章节" + std::to_string(read.rootchapterinfo.chapterid));
        // Set before the chapter opens, because choice commits and role unlocks in it send the
        // root chapter's id.
        mRootChapterInfo = read.rootchapterinfo;
        if (read.chapterinfo.IsSessionOne()) {
            // The first session of a root chapter opens only after a three-second splash, so the
            // handler keeps its own copy of the answer.
            ShowSplash(SplashChapterOf(read.chapterinfo), 3.0f, [this, alive = AliveToken(), read] {
                if (!alive.expired())
                    OpenChapter(read.chapterinfo, read.storeinfo, read.showinfo);
            });
        } else {
            OpenChapter(read.chapterinfo, read.storeinfo, read.showinfo);
        }
        return;
    }
    OpenChapter(read.chapterinfo, read.storeinfo, read.showinfo);
    if (read.type == static_cast<int>(eBranchType::BRANCH_ASK))
        SendAskrTipTOUI(eAskTipType::ASK_TIP_TYPE_SUC);
}

void LogicRead::SendAskrTipTOUI(eAskTipType type)
{
    // Success and failure both end the questioning, so the stop goes out before the tip; other
    // tips leave it running.
    if (type == eAskTipType::ASK_TIP_TYPE_SUC || type == eAskTipType::ASK_TIP_TYPE_FAIL)
        SendMsg(ChannelUI::UIStopAsk);
    SendMsg(MsgData<eAskTipType>(ChannelUI::UIShowAskTip, type));
}

// ---- unread counts ----

void LogicRead::SendUnReadReq() { NetCommands::UnReadMsg().Send(this); }

void LogicRead::DOUnReadBack(MsgBase& msg)
{
    auto answer = msg.TryChangeToMsgNetBack<JUnRead>();
    if (!answer || !answer->isAllSuccess())
        return;
    // Points are only switched on here. With clue_num 2, sku_num 0 and role_num 1 the debris and
    // map entries get one, while the attribute entry is left as it was, not cleared.
    auto point = [this](eReadTopMenuType type) {
        MsgUITopMenuPoint msg;
        msg.Type = static_cast<int>(type);
        msg.Show = true;
        SendMsg(msg);
    };
    if (answer->data->clue_num > 0)
        point(eReadTopMenuType::TYPE_DEBRIS);
    if (answer->data->sku_num > 0)
        point(eReadTopMenuType::TYPE_ATTR);
    if (answer->data->role_num > 0)
        point(eReadTopMenuType::TYPE_MAP);
}

// ---- the top menu ----

std::optional<JReqStoreInfo> LogicRead::CurrStoreInfo()
{
    if (!mCurrCont) {
        Log::Warning("没有当前节点，无法打开系统菜单");
        return std::nullopt;
    }
    JReqStoreInfo store;
    store.novelid = NetEnvironment::Instance().NovelId;
    store.branchid = mCurrChapterInfo.branchid;
    store.chapterid = mCurrChapterInfo.chapterid;
    // A node with a positive pconid is saved under that id: pconid 40 with conid 41 stores 40,
    // while pconid 0 stores 41. The index and the text still come from the node itself.
    store.conid = mCurrCont->pconid > 0 ? mCurrCont->pconid : mCurrCont->conid;
    store.conindex = mCurrCont->index;
    store.cont = mCurrCont->Cont();
    store.bgid = mCurrCont->bginfo.bgid;
    store.skyid = mCurrCont->skyinfo.skyid;
    // A node that follows the background before it is saved with the one
    // shown now. A node with a background of its own keeps it: while its
    // transition covers the screen (or its picture loads) the view still
    // shows the one before, which the slot would otherwise reopen on.
    const std::string& own = mCurrCont->bginfo.BgFile();
    // Changes the current node, not the returned record. Callers therefore copy mCurrCont after
    // this call, so that their copy names the background on the screen.
    if (mUI && (own.empty() || own == "follow"))
        mCurrCont->bginfo.SetBgFile(mUI->PreBGPath());
    return store;
}

void LogicRead::OpenDialy()
{
    // Opens on the log tab (Type 0), which shows the newest line read.
    MsgLogicDialy dialy;
    dialy.CurrChapterInfo = mCurrChapterInfo;
    // Here -1 stands for no current node, unlike the debris messages, which use 0.
    dialy.ConID = mCurrCont ? mCurrCont->conid : -1;
    dialy.PConID = mCurrCont ? mCurrCont->pconid : -1;
    dialy.RootChapterID = mRootChapterInfo.chapterid;
    dialy.RoleNameList = mRoleNameList;
    SendMsg(dialy);
}

void LogicRead::OpenSystemMenu()
{
    // Takes effect even when there is no node and the menu does not open.
    ChangeReadState(eReadingState::Normal);
    auto store = CurrStoreInfo();
    if (!store)
        return;
    auto system = std::make_shared<MsgSystemM>();
    system->StoreInfo = *store;
    // Safe to dereference, because CurrStoreInfo returns a value only when there is a current
    // node.
    system->ContInfo = *mCurrCont;
    system->Show = true;
    SendMsg(std::static_pointer_cast<MsgBase>(system));
    // The reader's place is kept whenever the system menu opens.
    if (auto* sync = AsyncHelper())
        sync->StartToAsync(true);
}

void LogicRead::OpenLog()
{
    ChangeReadState(eReadingState::Normal);
    OpenDialy();
}

void LogicRead::DOTopMenuClick(eReadTopMenuType type)
{
    ChangeReadState(eReadingState::Normal);
    // While text is still running, a click on the menu only completes it; the entry opens on the
    // next click.
    if (mUI && mUI->ISRunningText()) {
        mUI->CompleteText();
        return;
    }
    switch (type) {
    case eReadTopMenuType::TYPE_DEBRIS:
        // Asks for debris only at a reasoning node; elsewhere the panel is opened just for
        // viewing.
        SendDebrisToUI(mCurrCont && Is(mCurrCont->type, eConType::Reasoning21));
        break;
    case eReadTopMenuType::TYPE_DIALY: OpenDialy(); break;
    case eReadTopMenuType::TYPE_MAP: {
        MsgLogicMap map;
        map.RoleNameList = mRoleNameList;
        SendMsg(map);
        break;
    }
    case eReadTopMenuType::TYPE_ATTR:
        SendMsg(MsgData<std::vector<JRoleName>>(ChannelLogic::LogicAttrEntry, mRoleNameList));
        break;
    case eReadTopMenuType::TYPE_SYSTEM: {
        auto store = CurrStoreInfo();
        // Without a current node neither the settings message nor the save goes out.
        if (!store)
            return;
        MsgSetting setting;
        setting.StoreInfo = *store;
        setting.IntoType = 1;
        setting.ConInfo = *mCurrCont;
        SendMsg(setting);
        if (auto* sync = AsyncHelper())
            sync->StartToAsync(true);
        break;
    }
    default: Log::Warning("未知的顶部菜单类型:" + std::to_string(static_cast<int>(type))); break;
    }
}
