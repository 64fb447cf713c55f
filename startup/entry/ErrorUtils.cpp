/*
 * Turns exceptions from the engine log into reports. Start subscribes to the log; the callback
 * captures the stack on the logging thread, then calls Handle directly on the main thread or
 * queues it there from a worker. Handle builds the text, shows it, appends it to the day's file
 * and sends it off. The subscription ends in OnDestroy or, failing that, in the destructor, and an
 * alive token covers calls still waiting in the queue.
 */
#include "startup/entry/ErrorUtils.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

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
    // The formatted time must fit in 63 characters, because strftime leaves the buffer unspecified
    // when it does not. The formats used here need at most 19.
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// "module(mangled+0x1f) [0x...]" as "Demangled (module+0x1f)".
std::string ReadableFrame(const char* raw)
{
    std::string text = raw;
    size_t open = text.find('(');
    // Searched from the bracket onwards, so a plus sign in the module's path, as in
    // "/opt/c++/game(", is not taken for the offset.
    size_t plus = text.find('+', open == std::string::npos ? 0 : open);
    size_t close = text.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return text;
    std::string module = text.substr(0, open);
    if (size_t slash = module.rfind('/'); slash != std::string::npos)
        module = module.substr(slash + 1);
    std::string name = plus != std::string::npos && plus < close ? text.substr(open + 1, plus - open - 1) : std::string();
    std::string offset = plus != std::string::npos && plus < close ? text.substr(plus, close - plus) : std::string();
    // A frame without a symbol, "/opt/game(+0x1f)", becomes "game+0x1f".
    if (name.empty())
        return module + offset;
    int status = 0;
    char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
    // Names that are not mangled C++, such as plain C functions, fail to demangle and are kept as
    // they are. With a symbol, "/opt/game(_Z3foov+0x1f)" becomes "foo() (game+0x1f)".
    std::string readable = status == 0 && demangled ? demangled : name;
    std::free(demangled);
    return readable + " (" + module + offset + ")";
}
}

std::string ErrorUtils::CaptureStack()
{
    // A few frames more than are kept: the logger's own come first.
    void* frames[MAX_STACK_FRAMES + 16];
    int count = backtrace(frames, MAX_STACK_FRAMES + 16);
    if (count <= 0)
        return {};
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(ReadableFrame(symbols[i]));
    // backtrace_symbols returns one block holding the array and its strings, so a single free is
    // right, and only after the lines have been copied.
    std::free(symbols);
    // Start after the last frame of the logger (and of this capture).
    size_t first = 1;
    // Runs through all lines so that the last match wins. If no names are available, `first` stays
    // 1 and only the innermost frame is dropped.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("engine::Log::") != std::string::npos || lines[i].find("ErrorUtils::CaptureStack") != std::string::npos)
            first = i + 1;
    std::string out;
    int kept = 0;
    for (size_t i = first; i < lines.size() && kept < MAX_STACK_FRAMES; ++i, ++kept) {
        std::string line = "#" + std::to_string(kept) + " " + lines[i];
        // A long line is cut to 297 characters plus three dots, 300 in all, so one huge template
        // name cannot use up the byte limit.
        if (line.size() > 300)
            line = line.substr(0, 297) + "...";
        // The 1 counts the newline. A line that does not fit ends the stack here; it is not cut to
        // fill the rest.
        if (out.size() + line.size() + 1 > MAX_STACK_BYTES)
            break;
        out += line + "\n";
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

ErrorUtils::~ErrorUtils()
{
    // OnDestroy sets the id to 0, so this acts only when the object goes away without it.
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
    // Start must run on the main thread, because this id decides whether a report is handled at
    // once or queued.
    mMainThread = LogicBaseThread::CurrentThreadID();
    if (mBtnQuit)
        mBtnQuit->onClick.AddListener([] { engine::Engine::Instance().Quit(); });
    // With IsHandler off, the quit button still works but no exception is reported.
    if (!IsHandler)
        return;
    auto alive = AliveToken();
    // May run on whichever thread logs. The token is tested before any member is used.
    mSubscription = Log::Subscribe([this, alive](engine::eLogLevel level, const std::string& text) {
        if (level != engine::eLogLevel::Exception || alive.expired())
            return;
        // Taken here, on the thread that logged the exception, from where it was caught.
        std::string stack = CaptureStack();
        // The panel and the bus live on the main thread; a worker's exception waits for it.
        if (LogicBaseThread::CurrentThreadID() == mMainThread)
            Handle(text, stack);
        else
            LogicBaseThread::AddCall([this, alive, text, stack] {
                // Tested again because the reporter may have been destroyed while the call waited
                // in the queue.
                if (!alive.expired())
                    Handle(text, stack);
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

void ErrorUtils::Handle(const std::string& message, const std::string& stack)
{
    // A failure while reporting must not start another report.
    if (mHandling)
        return;
    mHandling = true;
    // Clears the flag on every way out, an exception included; otherwise one failed report would
    // silence all later ones.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset { mHandling };
    mLastReport = BuildReport(message, stack, LocalTime("%Y/%m/%d %H:%M:%S"));
    std::error_code ec;
    std::filesystem::create_directories(mLogFileDict, ec);
    // An error line, not an exception, so this reporter does not hear itself.
    Log::Error("Handler错误处理" + message);
    if (mTVText)
        mTVText->SetText(mLastReport);
    Display();
    // Opened for appending, so reports of one day collect in one file. The folder string is joined
    // directly to the name and must end with a separator.
    std::ofstream out(mLogFileDict + LocalTime("%Y-%m-%d") + ".txt", std::ios::app | std::ios::binary);
    out << mLastReport;
    NetCommands::ErrorReport(mLastReport).Send(this);
}
