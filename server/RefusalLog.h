#pragma once
// Refusals logged at a bounded rate: the first of a minute as a line, the
// rest of that minute as one count when the next minute's first arrives (or
// on Flush), so a flood cannot fill the log.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/core/Log.h"

namespace server {

class RefusalLog {
public:
    explicit RefusalLog(std::string what, int64_t periodMs = 60000)
        : mWhat(std::move(what))
        , mPeriodMs(periodMs)
    {
    }
    ~RefusalLog() { Flush(); }

    // One refusal; `detail` names it in the line logged for the first of a period.
    void Note(const std::string& detail, int64_t nowMs = SteadyMs())
    {
        std::lock_guard lock(mMutex);
        if (mCount > 0 && nowMs - mPeriodStart < mPeriodMs) {
            ++mCount;
            return;
        }
        WriteCountLocked();
        mPeriodStart = nowMs;
        mCount = 1;
        engine::Log::Warning(mWhat + ": " + detail + " (more in this minute are counted, not logged)");
    }
    void Flush()
    {
        std::lock_guard lock(mMutex);
        WriteCountLocked();
        mCount = 0;
    }
    static int64_t SteadyMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

private:
    void WriteCountLocked()
    {
        if (mCount > 1)
            engine::Log::Warning(mWhat + ": " + std::to_string(mCount - 1) + " more in the minute");
    }

    std::string mWhat;
    int64_t mPeriodMs;
    std::mutex mMutex;
    int64_t mPeriodStart = 0;
    int64_t mCount = 0;
};

} // namespace server
