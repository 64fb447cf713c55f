/*
 * Turns each log call into one line, prints it to stderr if it passes the level filter, then hands
 * it to the subscribed sinks on the calling thread. One mutex guards the sink list, while the
 * stderr settings are atomics read without it.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {
struct SinkEntry {
    int handle;
    Log::Sink sink;
};
std::mutex& SinkMutex()
{
    // Built on first use, so a static initializer elsewhere can already log.
    static std::mutex m;
    return m;
}
std::vector<SinkEntry>& Sinks()
{
    static std::vector<SinkEntry> sinks;
    return sinks;
}
std::atomic<int> gNextHandle { 1 };
std::atomic<bool> gStderrEnabled { true };
std::atomic<int> gStderrLevel { static_cast<int>(eLogLevel::Info) };
}

const char* LogLevelName(eLogLevel level)
{
    switch (level) {
    case eLogLevel::Info: return "info";
    case eLogLevel::Warning: return "warning";
    case eLogLevel::Error: return "error";
    case eLogLevel::Exception: return "exception";
    }
    return "?";
}

void Log::Info(std::string_view text) { Write(eLogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(eLogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(eLogLevel::Error, text); }
void Log::Exception(std::string_view text) { Write(eLogLevel::Exception, text); }
void Log::Exception(const std::exception& e) { Write(eLogLevel::Exception, e.what()); }

void Log::Write(eLogLevel level, std::string_view text)
{
    // A string_view need not end in a null, which the %s below needs.
    std::string line(text);
    // With the level at Warning (1), Info (0) is not printed and Error (2) is. Sinks get the line
    // whatever its level.
    if (gStderrEnabled.load() && static_cast<int>(level) >= gStderrLevel.load())
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), line.c_str());
    // Sinks are copied out so a sink may log or unsubscribe without deadlock.
    std::vector<SinkEntry> copy;
    {
        std::lock_guard lock(SinkMutex());
        copy = Sinks();
    }
    // Runs without the lock, so a sink unsubscribed after the copy was made still gets this line.
    for (auto& entry : copy)
        entry.sink(level, line);
}

int Log::Subscribe(Sink sink)
{
    std::lock_guard lock(SinkMutex());
    int handle = gNextHandle++;
    Sinks().push_back({ handle, std::move(sink) });
    return handle;
}

void Log::Unsubscribe(int handle)
{
    std::lock_guard lock(SinkMutex());
    auto& sinks = Sinks();
    std::erase_if(sinks, [handle](const SinkEntry& e) { return e.handle == handle; });
}

void Log::SetStderrLevel(eLogLevel level) { gStderrLevel = static_cast<int>(level); }
void Log::SetStderrEnabled(bool enabled) { gStderrEnabled = enabled; }

} // namespace engine
