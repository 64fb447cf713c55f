#include "startup/entry/ErrorUtils.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "framework/LogicBaseThread.h"
#include "net/commands/NetCommands.h"
#include "startup/GlobalPath.h"

using engine::Log;

namespace {
std::string LocalTime(const char* format)
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}
}

ErrorUtils::~ErrorUtils()
{
    if (mSubscription)
        Log::Unsubscribe(mSubscription);
}

std::string ErrorUtils::BuildReport(const std::string& message, const std::string& stackTrace, const std::string& localTime)
{
    return "[exception message]:" + message + "\n" + "[stack trace]:" + stackTrace + "\n" + "[time]:" + localTime + "\n"
        + "[type]:" + "Exception" + "\n";
}

void ErrorUtils::Start()
{
    MsgIds = {};
    RegistMsg(MsgIds);
    mLogFileDict = GlobalPath::ErrorLogDirectory();
    mMainThread = LogicBaseThread::CurrentThreadID();
    if (mBtnQuit)
        mBtnQuit->onClick.AddListener([] { engine::Engine::Instance().Quit(); });
    if (!IsHandler)
        return;
    auto alive = AliveToken();
    mSubscription = Log::Subscribe([this, alive](engine::eLogLevel level, const std::string& text) {
        if (level != engine::eLogLevel::Exception || alive.expired())
            return;
        // The panel and the bus live on the main thread; a worker's exception waits for it.
        if (LogicBaseThread::CurrentThreadID() == mMainThread)
            Handle(text);
        else
            LogicBaseThread::AddCall([this, alive, text] {
                if (!alive.expired())
                    Handle(text);
            });
    });
}

void ErrorUtils::OnDestroy()
{
    if (mSubscription) {
        Log::Unsubscribe(mSubscription);
        mSubscription = 0;
    }
    UIBase::OnDestroy();
}

void ErrorUtils::Handle(const std::string& message)
{
    // A failure while reporting must not start another report.
    if (mHandling)
        return;
    mHandling = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { mHandling };
    mLastReport = BuildReport(message, std::string(), LocalTime("%Y/%m/%d %H:%M:%S"));
    std::error_code ec;
    std::filesystem::create_directories(mLogFileDict, ec);
    // An error line, not an exception, so this reporter does not hear itself.
    Log::Error("Handler错误处理" + message);
    if (mTVText)
        mTVText->SetText(mLastReport);
    Display();
    std::ofstream out(mLogFileDict + LocalTime("%Y-%m-%d") + ".txt", std::ios::app | std::ios::binary);
    out << mLastReport;
    NetCommands::ErrorReport(mLastReport).Send(this);
}
