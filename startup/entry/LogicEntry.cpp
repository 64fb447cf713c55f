/*
 * Drives the start from the entry screen to the main menu as a chain of messages and callbacks.
 * GameEntry leads through the splash and perhaps a video to the InitPlatform message; CheckUpdate
 * later fetches the server directory and then asks for the version. That answer starts a content
 * download, offers a new application package or goes straight to EnterGame, which needs loaded
 * game data before HandOver destroys the entry screen. The address index, the retry count and the
 * set of fetched packages live in the object, so they carry over from one check to the next.
 * Callbacks that outlive a call test an alive token before using `this`.
 */
#include "startup/entry/LogicEntry.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "framework/StoryMsgRecords.h"
#include "net/ServerBootstrap.h"
#include "net/SYSTEM_DEFINE.h"
#include "net/commands/NetCommands.h"
#include "startup/DwpoUtils.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"
#include "startup/StartupTrace.h"
#include "startup/update/ContentUpdate.h"
#include "startup/entry/UIEntry.h"
#include "story/GamePrefs.h"
#include "story/QznUtils.h"

using engine::Log;

void LogicEntry::Start()
{
    MsgIds = { ChannelLogic::GameEntry, ChannelLogic::CheckUpdate };
    RegistMsg(MsgIds);
}

void LogicEntry::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::GameEntry: DoGameEntry(); break;
    case ChannelLogic::CheckUpdate: DoCheckUpdate(); break;
    default: LogUnhandled(msg); break;
    }
}

void LogicEntry::DoGameEntry()
{
    StartupTrace::Mark("entry");
    // All three branches end in AfterSplash: after the loading mark alone, after the timed splash,
    // or directly when there is no entry screen.
    if (mUI && SkipIntro) {
        mUI->ShowLoadingOnly();
        AfterSplash();
    } else if (mUI)
        mUI->StartCoroutine(mUI->ShowSplash([this] { AfterSplash(); }));
    else
        AfterSplash();
}

void LogicEntry::AfterSplash()
{
    if (GamePrefs::GetFirstFlag("sp_first_open") == 1 && !SkipIntro) {
        auto video = std::make_shared<MsgVideoUI>();
        video->StreamAssetPath = "FirstOpenVideo.mp4";
        auto alive = AliveToken();
        // With the video shown, the chain continues only from this callback; DoGameEntry and
        // AfterSplash have long returned by then.
        video->ActionComplete = [this, alive] {
            if (!alive.expired())
                SendMsg(static_cast<uint16_t>(ChannelLogic::InitPlatform));
        };
        // The flag is cleared before the video is requested, so a start broken off during the
        // video does not show it again next time.
        GamePrefs::SetFirstFlag("sp_first_open", 0);
        SendMsg(std::static_pointer_cast<MsgBase>(video));
        return;
    }
    SendMsg(static_cast<uint16_t>(ChannelLogic::InitPlatform));
}

void LogicEntry::DoCheckUpdate()
{
    auto alive = AliveToken();
    StartCoroutine(ServerBootstrap::Run([this, alive](bool ok, const std::string& reason) {
        if (alive.expired())
            return;
        if (ok)
            CheckVersion();
        else
            ShowInitRetry("加载初始化数据失败：" + reason, [this] { DoCheckUpdate(); });
    }));
}

// The fetched directory's addresses take precedence over the built-in ones when there are any.
// With no address at all the result is an empty string.
std::string LogicEntry::NextCheckUrl()
{
    const std::vector<std::string>* list = &SYSTEM_DEFINE::INIT_URL;
    if (SYSTEM_DEFINE::ServerUrlInfo && !SYSTEM_DEFINE::ServerUrlInfo->clist.empty())
        list = &SYSTEM_DEFINE::ServerUrlInfo->clist;
    if (list->empty())
        return std::string();
    // The failure handler only counts up, so the index is brought back into range here: with three
    // addresses, 3 becomes 0. This also covers a switch to a shorter list between two checks.
    if (mUrlNum < 0 || mUrlNum >= static_cast<int>(list->size()))
        mUrlNum = 0;
    return (*list)[static_cast<size_t>(mUrlNum)];
}

void LogicEntry::CheckVersion()
{
    auto command = NetCommands::VersionCheck(NextCheckUrl(), DwpoUtils::GetLocalResVersion(), DwpoUtils::GetLocalDataVersion());
    auto alive = AliveToken();
    command.OnSuccess([this, alive](ResponseInfo<CheckUpdate>& answer) {
        if (alive.expired())
            return;
        CheckUpdate& update = *answer.data;
        QznUtils::SetServiceGapTime(update.config.time);
        // The two check flags arrive in another part of the answer, so they are copied into the
        // configuration before it is stored and written.
        update.config.isapplecheck = update.update.isapplecheck;
        update.config.isandroidcheck = update.update.isandroidcheck;
        auto& config = GlobalGameConfig::Instance();
        config.mConfigData.config = update.config;
        // A failed write is only logged; the values in memory serve this run.
        if (auto written = config.WriteConfig(); !written)
            Log::Error("写入配置失败:" + written.Error());
        // Content comes before the application package: once a download has been sent, this answer
        // neither shows the update dialog nor enters the game.
        if (StartContentUpdate(update.resinfo))
            return;
        if (update.update.checkupdate == 1) {
            Log::Info("需要更新程序安装包");
            // Either button lets the reader go on to the menu; quitting is
            // left to the store page the reader opens.
            auto dialog = std::make_shared<MsgUIDialog>();
            dialog->ShowText = "有更新了，请重新到应用商店进行更新";
            dialog->CanClickDismiss = false;
            dialog->FunSure = [this, alive] {
                if (!alive.expired())
                    EnterGame();
            };
            dialog->FunCancle = dialog->FunSure;
            SendMsg(std::static_pointer_cast<MsgBase>(dialog));
            return;
        }
        EnterGame();
    });
    command.OnFail([this, alive](const std::string& errorMsg, int code, bool isError) {
        if (alive.expired())
            return;
        // Counting up on each failure makes the next CheckVersion ask the following address,
        // whether it is an automatic retry or one from the dialog.
        ++mUrlNum;
        if (!isError) {
            // The server answered and refused: no other address will do better.
            auto dialog = std::make_shared<MsgUIDialog>();
            dialog->ShowText = "检查更新失败了，请退出重试噢~";
            dialog->ShowFalse = false;
            dialog->CanClickDismiss = false;
            dialog->FunSure = [] {
                Log::Info("退出应用");
                engine::Engine::Instance().Quit();
            };
            SendMsg(std::static_pointer_cast<MsgBase>(dialog));
            return;
        }
        // Starting from 3, the first three failures retry silently and leave 2, 1 and 0; the
        // fourth shows the dialog. The count is refilled first, so a retry from the dialog gets
        // the same allowance again.
        if (mRetryCount > 0) {
            --mRetryCount;
            CheckVersion();
            return;
        }
        mRetryCount = 3;
        ShowInitRetry("检查更新失败：" + errorMsg, [this] { CheckVersion(); });
    });
    command.Send(this);
}

bool LogicEntry::StartContentUpdate(const Resinfo& offered)
{
    if (!AppSettings::Current().contentUpdate)
        return false;
    Resinfo fetch = ContentUpdate::PackagesToFetch(offered, DwpoUtils::GetLocalResVersionInt(), DwpoUtils::GetLocalDataVersionInt());
    if (!ContentUpdate::HasPackages(fetch))
        return false;
    // Each package once a run: one offered again after it was applied would
    // otherwise download for ever.
    for (const UpdateData* p : { &fetch.res, &fetch.dat }) {
        // An empty address marks a package that is not being fetched, so it must not enter the
        // set.
        if (p->url.empty())
            continue;
        std::string id = std::to_string(p->ptype) + ":" + std::to_string(p->resversion);
        // insert() reports false in `second` when the key is already there. Type 2 at version 7
        // gives "2:7", so a second offer of it in this run returns false and the caller goes on
        // without a download.
        if (!mContentFetched.insert(id).second) {
            Log::Error("内容更新已应用仍被提供，跳过：" + p->resname);
            return false;
        }
    }
    Log::Info("发现内容更新，开始下载");
    SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgData<Resinfo>>(ChannelLogic::StartDownload, fetch)));
    return true;
}

void LogicEntry::EnterGame()
{
    StartupTrace::Mark("version checked");
    auto& config = GlobalGameConfig::Instance();
    // InitResData runs only when no game data is in memory yet. If that fails too, there is
    // nothing to enter the game with and the dialog quits.
    if (config.mResData.IsNotNull() || config.InitResData()) {
        HandOver();
        return;
    }
    ShowExitPopup("安装包数据出现错误，请卸载后重新下载安装");
}

void LogicEntry::HandOver()
{
    StartupTrace::Mark("game data ready");
    Log::Info("检查更新完毕，进入主界面");
    SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgBaseUI>(ChannelUI::UIShowDownload, false)));
    for (auto* node : mEntryNodes)
        engine::Node::Destroy(node);
    if (mUI)
        engine::Node::Destroy(mUI->GetNode());
    // This object's own node goes last, because the steps above still read its members.
    engine::Node::Destroy(GetNode());
}

void LogicEntry::ShowExitPopup(const std::string& text)
{
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = text;
    dialog->ShowFalse = false;
    dialog->CanClickDismiss = false;
    dialog->FunSure = [] {
        Log::Info("退出应用");
        engine::Engine::Instance().Quit();
    };
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}

// The retry is called only while this object is alive, so callers may pass a lambda that holds a
// plain `this`. The cancel side quits and needs no such test.
void LogicEntry::ShowInitRetry(const std::string& text, std::function<void()> retry)
{
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = text;
    dialog->LeftText = "重试";
    dialog->RightText = "退出";
    dialog->CanClickDismiss = false;
    auto alive = AliveToken();
    dialog->FunSure = [alive, retry = std::move(retry)] {
        if (!alive.expired() && retry)
            retry();
    };
    dialog->FunCancle = [] {
        Log::Info("退出应用");
        engine::Engine::Instance().Quit();
    };
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}
