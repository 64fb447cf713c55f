/*
 * Runs the path from the main menu to reading. MenuCreateShow starts Login, which asks the
 * platform for a login or, with a kept one, goes straight to the novel request. A platform login
 * comes in through LoginSuc, and the server's answer to a login through DOLogin, which ends in the
 * same novel request. DOShowNovelInfo stores the novel and updates the menu, and DoStartRead hands
 * over to the reading side. User and novel are kept in GlobalGameConfig, and an expired login
 * found at either request goes through LoginAgain.
 */
#include "frontend/menu/LogicMainMenu.h"

#include <string_view>

#include "engine/core/Log.h"
#include "framework/DwpoString.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/menu/UIMainPanel.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "platform/Bridge.h"
#include "platform/BridgeDwpo.h"
#include "startup/GlobalGameConfig.h"
#include "startup/StartupTrace.h"
#include "story/GamePrefs.h"

namespace {
constexpr const char* kFirstLogin = "sp_first_login";

bool IsOfficialChannel() { return NetEnvironment::Instance().Channel == LogicMainMenu::CHANNEL_OFFICIAL; }
}

void LogicMainMenu::Start()
{
    MsgIds = { ChannelLogic::ReqStartRead, ChannelLogic::MenuCreateShow, ChannelLogic::MenuShow, ChannelLogic::ReqLogin };
    RegistMsg(MsgIds);
    LogicBridgeBase::Start();
}

void LogicMainMenu::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::ReqLogin: DOLogin(msg); break;
    case ChannelLogic::MenuShow:
        if (mUI)
            mUI->ShowMenu();
        break;
    // Only this message starts the login. LoginSuc sends MenuShow to bring the menu back, and a
    // login from there would begin the sequence again while the server's answer is still awaited.
    case ChannelLogic::MenuCreateShow:
        if (mUI)
            mUI->ShowMenu();
        StartupTrace::Mark("menu shown");
        Login();
        break;
    case ChannelLogic::ReqStartRead: DoStartRead(msg); break;
    default: LogUnhandled(msg); break;
    }
}

bool LogicMainMenu::StoredLoginKept() { return GlobalGameConfig::KeepLogin || IsOfficialChannel(); }

void LogicMainMenu::OnDestroy()
{
    // Outside the official channel the platform logs in afresh at every start.
    if (!StoredLoginKept())
        GlobalGameConfig::Instance().Logout();
    LogicBridgeBase::OnDestroy();
}

void LogicMainMenu::Login()
{
    // A kept login is not checked here: if the server refuses it, the novel request fails with
    // CODE_LOGIN_EXPIRED and LoginAgain takes over.
    if (!StoredLoginKept() || !GlobalGameConfig::Instance().IsLogin())
        Bridge::Login();
    else
        DOGetNovelInfo();
}

// Reached from the novel request and from the start of reading. The refused login is dropped
// before the platform is asked for a new one, so that it is not used again in the meantime.
void LogicMainMenu::LoginAgain(const std::string& why)
{
    engine::Log::Warning("登录已失效：" + why);
    ShowToast(why, eToastIconType::TYPE_WRONG, 2);
    GlobalGameConfig::Instance().Logout();
    if (mUI)
        mUI->ChangeLoginState();
    Bridge::Login();
}

void LogicMainMenu::LoginSuc(const PUserInfo& info)
{
    if (!info.isNotNull())
        return;
    // A platform login may arrive while reading: the menu comes back to the front.
    SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowRead, false));
    auto system = std::make_shared<MsgSystemM>();
    system->Show = false;
    SendMsg(std::static_pointer_cast<MsgBase>(system));
    SendMsg(ChannelLogic::MenuShow);
    NetCommands::PlatformLogin(info).Send(this);
}

void LogicMainMenu::DOLogin(MsgBase& msg)
{
    HideLoading();
    // A message with another record gives a null answer, which takes the failure path below with
    // an empty text.
    auto answer = msg.TryChangeToMsgNetBack<JUserInfo>();
    auto& config = GlobalGameConfig::Instance();
    if (answer && answer->isAllSuccess()) {
        SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowLogin, false));
        config.mConfigData.UserInfo = *answer->data;
        // A failed write is only logged: the login goes on with the user held in memory.
        if (auto written = config.WriteConfig(); !written)
            engine::Log::Error(written.Error());
        if (AnalyticsSetUser)
            AnalyticsSetUser(std::to_string(answer->data->uid), answer->data->GetName());
        // A success shows the tick, not the cross.
        ShowToast(DwpoString::LOGIN_SUC, eToastIconType::TYPE_RIGHT, 2);
        DOGetNovelInfo();
        BridgeDwpo::UploadRoleInfo();
        return;
    }
    ShowToast(answer ? answer->msg : std::string(), eToastIconType::TYPE_WRONG, 2);
    config.Logout();
    if (mUI)
        mUI->ChangeLoginState();
}

void LogicMainMenu::DOGetNovelInfo()
{
    // The callbacks hold a plain `this` and may run after this component is gone, so each one
    // tests the token before it touches a member. The retry closure needs its own test, as the
    // dialog can stay open long after the answer.
    auto alive = AliveToken();
    NetCommands::NovelInfo()
        .OnFail([this, alive](const std::string& error, int code) {
            if (alive.expired())
                return;
            // A stored login the server no longer takes cannot be retried: the reader logs in again.
            if (code == CODE_LOGIN_EXPIRED) {
                LoginAgain(error);
                return;
            }
            // Without the novel the menu has nothing to offer: retry is the only way on.
            auto dialog = std::make_shared<MsgUIDialog>();
            dialog->ShowText = "获取数据失败:" + error + "，点击重试";
            dialog->ShowFalse = false;
            dialog->CanClickDismiss = false;
            // Retry sends the whole request anew, so another failure opens the dialog again, with
            // no limit on the number of tries.
            dialog->FunSure = [this, alive] {
                if (!alive.expired())
                    DOGetNovelInfo();
            };
            SendMsg(std::static_pointer_cast<MsgBase>(dialog));
        })
        .OnSuccess([this, alive](ResponseInfo<JNovelInfo>& answer) {
            if (!alive.expired())
                DOShowNovelInfo(*answer.data);
        })
        .Send(this);
}

void LogicMainMenu::DOShowNovelInfo(const JNovelInfo& info)
{
    StartupTrace::Mark("novel shown");
    auto& config = GlobalGameConfig::Instance();
    // The configuration takes the novel before the menu and the message's receivers are told, so
    // whatever they read from it is already the new novel.
    config.mConfigData.SetNovelInfo(info);
    if (mUI)
        mUI->ChangeLoginState();
    SendMsg(std::static_pointer_cast<MsgBase>(MsgData<JNovelInfo>::Create(ChannelUI::UIShowMenuControl, info)));
    if (auto written = config.WriteConfig(); !written)
        engine::Log::Error(written.Error());
    // Clearing the flag keeps later novel answers, after a second login for example, from showing
    // the envelope again.
    if (GamePrefs::GetFirstFlag(kFirstLogin) == 1) {
        if (mUI)
            mUI->ShowEnvelope();
        GamePrefs::SetFirstFlag(kFirstLogin, 0);
    }
}

// Both parts must be empty. With a save but no position, or a position but no save, the result is
// false and the running clock is kept.
bool LogicMainMenu::IsFreshStart(const JStartRead& read)
{
    return !read.storeinfo.isNotEmpty() && !read.showinfo.IsNotEmpty();
}

void LogicMainMenu::RecordStartTime()
{
    std::string uid = GlobalGameConfig::Instance().GetUserId();
    // The time is stored under the user id, so without one there is no entry to write.
    if (uid.empty())
        return;
    GamePrefs::SetStartTime(uid, std::to_string(NetEnvironment::Instance().GetNowMilliseconds()));
}

void LogicMainMenu::DoStartRead(MsgBase& msg)
{
    auto answer = msg.TryChangeToMsgNetBack<JStartRead>();
    if (answer && answer->isAllSuccess()) {
        StartupTrace::Mark("reading starts");
        // Written before ShowRead goes out, so the reading side finds this run's start time from
        // its first message on.
        if (IsFreshStart(*answer->data))
            RecordStartTime();
        SendMsg(std::static_pointer_cast<MsgBase>(MsgData<JStartRead>::Create(ChannelLogic::ShowRead, *answer->data)));
        SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowRead, true));
        return;
    }
    std::string text = answer ? answer->msg : std::string();
    // Tested before the general error, which only shows a toast and would leave the refused login
    // stored for the next try.
    if (answer && answer->code == CODE_LOGIN_EXPIRED) {
        LoginAgain(text);
        return;
    }
    engine::Log::Error("开始阅读错误：" + text);
    ShowToast(DwpoString::START_READ_ERROR_TIP + text, eToastIconType::TYPE_WRONG, 2);
}
