#pragma once
// At most `limit` events a window per key (an address, a device). Memory is
// bounded: expired keys are purged, and while `maxKeys` keys are live a new
// key is refused rather than remembered.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    RateLimiter(int limit, int64_t windowMs, size_t maxKeys = 100000)
        : mLimit(limit)
        , mWindowMs(windowMs)
        , mMaxKeys(maxKeys)
    {
    }

    // Counts one event of `key` at `nowMs`; false when the key is over its limit.
    bool Allow(const std::string& key, int64_t nowMs)
    {
        std::lock_guard lock(mMutex);
        if (nowMs >= mNextPurge) {
            std::erase_if(mWindows, [&](const auto& entry) { return nowMs - entry.second.start >= mWindowMs; });
            mNextPurge = nowMs + mWindowMs;
        }
        auto it = mWindows.find(key);
        if (it == mWindows.end()) {
            if (mWindows.size() >= mMaxKeys)
                return false;
            it = mWindows.emplace(key, Window { nowMs, 0 }).first;
        } else if (nowMs - it->second.start >= mWindowMs) {
            it->second = Window { nowMs, 0 };
        }
        if (it->second.count >= mLimit)
            return false;
        ++it->second.count;
        return true;
    }

private:
    struct Window {
        int64_t start = 0;
        int count = 0;
    };
    int mLimit;
    int64_t mWindowMs;
    size_t mMaxKeys;
    std::mutex mMutex;
    std::unordered_map<std::string, Window> mWindows;
    int64_t mNextPurge = 0;
};

} // namespace server
