#include "companions/dialy/LogicDialy.h"

#include "companions/dialy/UIDialy.h"
#include "engine/core/Log.h"
#include "framework/DwpoString.h"
#include "net/MsgHttpBack.h"
#include "net/commands/NetCommands.h"
#include "startup/DwpoUtils.h"
#include "startup/GlobalGameConfig.h"

using engine::Log;

namespace {

// Root chapters of the story being read: of the configured line in the
// extra-episode mode, else of the novel.
int RootChapterTotal()
{
    auto& config = GlobalGameConfig::Instance();
    if (config.IsDlc) {
        int dlcid = config.mConfigData.config ? config.mConfigData.config->dlcid : 0;
        const JLineInfo* line = dlcid > 0 ? config.mResData.GetLineMapByID(dlcid) : nullptr;
        return line ? line->rootchapters : 0;
    }
    const auto& novel = config.mConfigData.NovelInfo;
    return novel ? novel->rootchapters : 0;
}

} // namespace

void LogicDialy::Start()
{
    MsgIds = { ChannelLogic::LogicDialyEntry, ChannelLogic::ReqDialyList, ChannelLogic::ReqLogList };
    RegistMsg(MsgIds);
}

void LogicDialy::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::LogicDialyEntry: DoOpen(msg.As<MsgLogicDialy>()); break;
    case ChannelLogic::ReqDialyList: DoShowDialyList(msg); break;
    case ChannelLogic::ReqLogList: break;
    default: LogUnhandled(msg); break;
    }
}

void LogicDialy::OnDestroy()
{
    StopWorkers();
    LogicBase::OnDestroy();
}

// ---- opening ----

void LogicDialy::DoOpen(MsgLogicDialy& msg)
{
    mMsg = std::make_shared<MsgLogicDialy>(msg);
    if (mUI)
        mUI->FadeTime = msg.TypeWrite ? 1.5f : 0.3f;
    SendMsg(MsgData<bool>(ChannelUI::UIDialyState, true));
    if (mUI)
        mUI->SelectTab(msg.Type == TAB_DIALY);
    else
        ChangeTab(msg.Type == TAB_DIALY ? TAB_DIALY : TAB_LOG);
}

void LogicDialy::ChangeTab(int type)
{
    if (type == TAB_DIALY) {
        if (mDialyList)
            return;
        // Set before the request so that the second handler call of a tab
        // switched on does not ask again; a failed answer clears it.
        mDialyList.emplace();
        auto request = NetCommands::DialyList();
        mDialyRequest = request.Ptr();
        request.Send(this);
        return;
    }
    if (!mConList.empty() || IsLogBusy())
        return;
    if (mReadData)
        InitLogListThread();
    else
        RequestReadData();
}

void LogicDialy::RequestReadData()
{
    mReadDataLoading = true;
    const int opening = mOpening;
    auto alive = AliveToken();
    NetCommands::UserReadData()
        .OnSuccess([this, opening, alive](ResponseInfo<JUserReadData>& answer) {
            if (alive.expired() || opening != mOpening)
                return;
            mReadDataLoading = false;
            mReadData = *answer.data;
            InitLogListThread();
        })
        .OnFail([this, opening, alive](const std::string& errorMsg) {
            if (alive.expired() || opening != mOpening)
                return;
            mReadDataLoading = false;
            ShowToast(errorMsg, eToastIconType::TYPE_WRONG, 2);
        })
        .Send(this);
}

// ---- the diary tab ----

void LogicDialy::DoShowDialyList(MsgBase& msg)
{
    auto* back = dynamic_cast<MsgHttpBack*>(&msg);
    // An answer for an opening that has been closed since is not this one's.
    if (!back || !mDialyRequest || back->OriginMsg != mDialyRequest)
        return;
    mDialyRequest.reset();
    const bool typeWrite = mMsg && mMsg->TypeWrite;
    auto answer = back->ChangeDataToClass<std::vector<JParentDialyInfo>>();
    if (!answer || !answer->isSuccess()) {
        ShowToast(std::string("获取笔记错误：") + (answer ? answer->msg : std::string()), eToastIconType::TYPE_WRONG, 2);
        // Asked again the next time the tab is switched on.
        mDialyList.reset();
        // Reading waits for the diary at a section's end: the way on stays.
        if (typeWrite && mUI)
            mUI->DOShowContinue(std::nullopt);
        return;
    }
    mDialyList = answer->data ? std::move(*answer->data) : std::vector<JParentDialyInfo> {};
    auto& list = *mDialyList;
    if (list.empty()) {
        Log::Info("笔记为空");
        if (mUI) {
            mUI->ShowEmptyDialy(true);
            if (typeWrite)
                mUI->DOShowContinue(std::nullopt);
        }
        return;
    }
    Log::Info("不为空，数量" + std::to_string(list.size()) + " " + (typeWrite ? "True" : "False"));
    // The single section in progress is not shown from the menu.
    if (list.size() == 1 && list[0].sublist.size() <= 1 && !typeWrite) {
        if (mUI)
            mUI->ShowEmptyDialy(true);
        return;
    }
    if (mUI)
        mUI->ShowEmptyDialy(false);
    if (!typeWrite) {
        // The newest section is the one being read: hidden.
        if (list.size() > 1 && list[0].sublist.size() <= 1)
            list.erase(list.begin());
        else if (!list[0].sublist.empty())
            list[0].sublist.pop_back();
    } else {
        list[0].TypeWrite = true;
    }
    mCurrDialyIndex = 0;
    ShowDialyInfo();
}

void LogicDialy::ShowDialyInfo()
{
    if (!mUI || !mDialyList)
        return;
    const int count = static_cast<int>(mDialyList->size());
    if (mCurrDialyIndex >= 0 && mCurrDialyIndex < count)
        mUI->ShowDialyInfo((*mDialyList)[static_cast<size_t>(mCurrDialyIndex)]);
    mUI->SetDialyChanger(mCurrDialyIndex, count, RootChapterTotal());
}

void LogicDialy::ChangeDialyIndex(bool isNext)
{
    if (!mDialyList || mDialyList->empty())
        return;
    const int index = isNext ? mCurrDialyIndex - 1 : mCurrDialyIndex + 1;
    if (index < 0 || index >= static_cast<int>(mDialyList->size())) {
        ShowToast("数据异常", eToastIconType::TYPE_WRONG, 2);
        return;
    }
    // Only the first showing writes the newest section out.
    for (auto& chapter : *mDialyList) {
        chapter.TypeWrite = false;
        for (auto& section : chapter.sublist)
            section.TypeWrite = false;
    }
    mCurrDialyIndex = index;
    ShowDialyInfo();
}

// ---- shared ----

std::string LogicDialy::GetLeadRoleName()
{
    if (roleName)
        return *roleName;
    std::string name = DwpoString::ME;
    const int lead = DwpoUtils::GetLeadRoleID();
    if (mMsg)
        for (const auto& role : mMsg->RoleNameList)
            if (role.roleid == lead && lead > 0) {
                name = role.rolename;
                break;
            }
    roleName = name;
    return name;
}

const JConInfo* LogicDialy::GetLogInfo(int index) const
{
    if (index < 0 || index >= GetLogCount())
        return nullptr;
    return &mConList[static_cast<size_t>(index)];
}

void LogicDialy::ContinueRead()
{
    SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
    if (mUI)
        mUI->Hide();
    else
        Hide();
}

void LogicDialy::Hide()
{
    ++mOpening;
    roleName.reset();
    mReadData.reset();
    mConList.clear();
    mCurrLogChapter.reset();
    mDialyList.reset();
    mDialyRequest.reset();
    mReadDataLoading = false;
    mLogBuilding = false;
    // A rebuild still running gives up; its result is not taken.
    if (mBuilder)
        mBuilder->mCancel = true;
    mBuilder.reset();
}
