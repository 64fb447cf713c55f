/*
 * Loads the configuration text packed with the application and hands it to the platform's own
 * InitConfig, which can use SyncPackagedConfig to bring the local configuration up to it. The
 * InitPlatform message starts the read, and the loader answers through callbacks: text goes on to
 * InitConfig, while a failure or an empty text ends in a dialog that quits. SyncPackagedConfig
 * moves between detached worker threads, which parse and write, and the main thread, which polls
 * once a frame. Its workers share GlobalGameConfig without a lock between them, so each one is
 * awaited before the next starts.
 */
#include "startup/entry/InitPlatform.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LoopWake.h"
#include "engine/platform/AtomicFile.h"
#include "net/MsgHttpBack.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "platform/DwpoUmengAna.h"
#include "startup/AppSettings.h"
#include "net/ResponseInfo.h"
#include "startup/ConfigData.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "startup/StartupTrace.h"

using engine::Log;
namespace fs = std::filesystem;

void InitPlatform::StartAnalytics()
{
    DwpoUmengAna::Init(AppSettings::Current().analyticsId, SYSTEM_DEFINE::STORE_CHL(), NetEnvironment::Instance().GetVersionName());
}

void InitPlatform::Start()
{
    MsgIds = { ChannelLogic::InitPlatform, ChannelLogic::ReqLogin };
    RegistMsg(MsgIds);
}

void InitPlatform::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::InitPlatform: DoInitConfig(); break;
    case ChannelLogic::ReqLogin: ReadLogin(msg); break;
    default: LogUnhandled(msg); break;
    }
}

void InitPlatform::DoInitConfig()
{
    Log::Info("初始化配置");
    auto request = std::make_shared<MsgStreamFile<std::string>>();
    request->MsgId = ChannelRes::GetAssetsTxt;
    request->Name = GlobalPath::NAME_CONFIG;
    // The loader may answer after this object is gone. The callbacks hold a plain `this`, so they
    // must test the token before they touch any member.
    auto alive = AliveToken();
    request->ActionSuc = [this, alive](std::string text) {
        if (alive.expired())
            return;
        // A read that succeeds with no text is treated like a failed one, so InitConfig is not
        // called with an empty string from here.
        if (text.empty()) {
            ShowExitPopup("安装包配置不完整，请重新下载安装");
            return;
        }
        StartupTrace::Mark("packaged configuration read");
        InitConfig(text);
    };
    request->ActionFail = [this, alive](std::string reason) {
        if (alive.expired())
            return;
        Log::Error("读取安装包配置失败:" + reason);
        ShowExitPopup("安装包数据不完整，请重新下载安装");
    };
    SendMsg(std::static_pointer_cast<MsgBase>(request));
}

void InitPlatform::ReadLogin(MsgBase& msg)
{
    // An answer of another type, or one without data, still reaches LoginSuc, as nullopt; the
    // platform's override has to handle that case.
    auto answer = msg.TryChangeToMsgNetBack<JUserInfo>();
    if (answer && answer->data)
        LoginSuc(*answer->data);
    else
        LoginSuc(std::nullopt);
}

void InitPlatform::ShowExitPopup(const std::string& text)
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

namespace {

// The whole text must be one number: "12" gives 12, while "", "1.2" and "12a" give 0. A value too
// large for int makes stoi throw and gives 0 as well. An unreadable packaged version therefore
// does not count as newer than a local version of 0 or more.
int VersionNumber(const std::string& text)
{
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        return used == text.size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

// Runs `work` on a thread of its own; once its result is ready the frame
// loop is woken, so the step waiting for it goes on at once.
template <class F>
std::future<std::invoke_result_t<F>> OnWorker(F work)
{
    // The packaged task stores an exception of `work` in the future. Thrown straight out of a
    // detached thread, it would end the process.
    std::packaged_task<std::invoke_result_t<F>()> task(std::move(work));
    // The future has to be taken before the task moves into the thread. Unlike one from
    // std::async, it does not block when it is destroyed.
    auto future = task.get_future();
    std::thread([task = std::move(task)]() mutable {
        task();
        engine::LoopWake::Wake();
    }).detach();
    return future;
}

// Waits frame by frame for a worker; a failing worker still ends the wait.
template <class T>
engine::Task AwaitWorker(std::future<T>& future)
{
    // A wait of zero seconds only polls, so the frame is not held up. The future is held by
    // reference and must outlive this task; the callers keep it in their own coroutine frame.
    co_await engine::WaitUntil([&future] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

} // namespace

// The parameters are taken by value because the coroutine goes on after the call that started it
// has returned, when a referenced string might be gone.
engine::Task InitPlatform::SyncPackagedConfig(std::string configInfo, std::function<void()> done)
{
    auto& config = GlobalGameConfig::Instance();
    struct Plan {
        bool save = false;
        std::string copyPath;
    };
    auto readFuture = OnWorker([&config, configInfo]() -> Plan {
        Plan plan;
        auto packaged = engine::json::Parse<ConfigData>(configInfo);
        // The local configuration has to be loaded before the version comparisons below read
        // mConfigData. A failure here is logged and the comparison goes on with what mConfigData
        // holds.
        auto local = config.InitData();
        if (!local)
            Log::Error("读取本地配置失败:" + local.Error());
        if (!packaged) {
            Log::Error("安装包配置解析失败:" + packaged.Error());
            // The default plan neither copies nor saves, so a packaged text that cannot be parsed
            // leaves the local files as they are, and `done` still runs.
            return plan;
        }
        const PackResConfigData& pack = packaged->LocalResInfo;
        PackResConfigData& mine = config.mConfigData.LocalResInfo;
        // Only a strictly newer packaged version is taken: local "3" against packaged "5" becomes
        // "5" and asks for a save, while "5" against "5" changes nothing.
        if (VersionNumber(mine.ResVersion) < VersionNumber(pack.ResVersion)) {
            mine.ResVersion = pack.ResVersion;
            plan.save = true;
        }
        // The data version is compared on its own, since either kind can move without the other.
        // It brings its file list along and names the file to copy.
        if (VersionNumber(mine.DatVersion) < VersionNumber(pack.DatVersion)) {
            mine.DatVersion = pack.DatVersion;
            mine.DataFiles = pack.DataFiles;
            plan.copyPath = pack.GetReadDataPath();
            plan.save = true;
        }
        Log::Info(std::string("读取配置,是否需要写入配置：") + (plan.save ? "True" : "False"));
        return plan;
    });
    co_await AwaitWorker(readFuture);
    StartupTrace::Mark("local configuration read");
    Plan plan;
    try {
        // get() throws again whatever the worker threw. The plan then keeps its defaults and the
        // start goes on without a copy or a save.
        plan = readFuture.get();
    } catch (const std::exception& e) {
        Log::Exception(e);
    }

    if (!plan.copyPath.empty()) {
        // The loader may answer after this step is gone: the answer goes to shared state.
        struct Answer {
            bool answered = false;
            std::optional<std::string> text;
        };
        auto answer = std::make_shared<Answer>();
        auto request = std::make_shared<MsgStreamFile<std::string>>();
        request->MsgId = ChannelRes::GetAssetsTxt;
        request->Name = GlobalPath::GetLanguageFileCacheName() + plan.copyPath;
        request->ActionSuc = [answer](std::string t) {
            answer->text = std::move(t);
            answer->answered = true;
        };
        request->ActionFail = [answer](std::string reason) {
            Log::Error("拷贝数据信息到内存卡失败:" + reason);
            answer->answered = true;
        };
        SendMsg(std::static_pointer_cast<MsgBase>(request));
        // The wait holds a plain pointer: the local `answer` keeps the state
        // alive, and a shared pointer captured in the awaited expression is
        // released twice by this compiler.
        Answer* waiting = answer.get();
        // Both callbacks set `answered`, so a failed read ends the wait too; `text` then stays
        // unset and the copy is skipped.
        co_await engine::WaitUntil([waiting] { return waiting->answered; });
        auto& text = answer->text;
        if (text) {
            std::string target = GlobalPath::GetDataDirectoryFilesCachePath(false) + plan.copyPath;
            // The worker owns its copies of the path and the content, so it does not depend on
            // strings in this coroutine's frame.
            auto copyFuture = OnWorker([&config, target, content = *text + "\n"] {
                std::error_code ec;
                fs::create_directories(fs::path(target).parent_path(), ec);
                auto written = engine::AtomicFile::Write(target, content);
                if (!written) {
                    Log::Error("拷贝数据信息到内存卡失败:" + written.Error());
                    return;
                }
                Log::Info("拷贝数据信息到内存卡完毕:");
                // The game data is loaded only once the file has been written.
                config.InitResData();
            });
            co_await AwaitWorker(copyFuture);
        }
    }

    Log::Info(std::string("开始写入，是否需要写入配置:") + (plan.save ? "True" : "False"));
    if (plan.save) {
        auto writeFuture = OnWorker([&config] {
            auto status = config.WriteConfig();
            if (!status)
                Log::Error("写入配置失败:" + status.Error());
        });
        // The write is awaited before `done`, so whatever `done` sets off finds the file no longer
        // being written by this step.
        co_await AwaitWorker(writeFuture);
    }
    StartupTrace::Mark("packaged configuration synced");
    if (done)
        done();
}
