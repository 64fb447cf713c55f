/*
 * Hands analytics events and the reader's identity to the service, and builds the value maps for
 * ending and reading-time events. An event or identity change raised on another thread is copied
 * into a closure, queued with SafeCallback and run again from the top on the main thread. Sdk is
 * therefore looked up when the queued call runs, not when it was made. Without an Sdk these calls
 * end silently.
 */
#include "platform/DwpoUmengAna.h"

#include <charconv>
#include <chrono>
#include <cmath>

#include "engine/platform/Preferences.h"
#include "framework/FormatTimeText.h"
#include "framework/LogicBaseThread.h"
#include "startup/GlobalGameConfig.h"
#include "story/GamePrefs.h"

bool DwpoUmengAna::OnMainThread()
{
    return LogicBaseThread::MainThreadID == 0 || LogicBaseThread::CurrentThreadID() == LogicBaseThread::MainThreadID;
}

void DwpoUmengAna::Init(const std::string& clientId, const std::string& channel, const std::string& version)
{
    if (Sdk)
        Sdk->Init(clientId, channel, version);
}

void DwpoUmengAna::TrackEvent(const std::string& eventName, const Values& values)
{
    // Callbacks of the advertisement service arrive on its threads: the
    // event waits for the main thread, with its values as they are now.
    if (!OnMainThread()) {
        // Captured by value: the caller's references may be gone by the time the queue runs this.
        LogicBaseThread::SafeCallback([eventName, values] { TrackEvent(eventName, values); });
        return;
    }
    if (Sdk)
        Sdk->TrackEvent(eventName, values);
}

void DwpoUmengAna::SetUser(const std::string& uid, const std::string& name)
{
    if (!OnMainThread()) {
        LogicBaseThread::SafeCallback([uid, name] { SetUser(uid, name); });
        return;
    }
    if (Sdk)
        Sdk->SetUser(uid, name);
}

void DwpoUmengAna::ClearUser()
{
    if (!OnMainThread()) {
        LogicBaseThread::SafeCallback([] { ClearUser(); });
        return;
    }
    if (Sdk)
        Sdk->ClearUser();
}

DwpoUmengAna::Values DwpoUmengAna::EndingValues(int chapterId, int branchId, bool withIds)
{
    Values values;
    if (withIds) {
        values[CID] = std::to_string(chapterId);
        values[BID] = std::to_string(branchId);
    }
    const auto& user = GlobalGameConfig::Instance().mConfigData.UserInfo;
    std::string uid = user ? std::to_string(user->uid) : std::string("0");
    // The start time is kept per reader; with nobody logged in, the key ends in "0".
    std::string stored = engine::Preferences::Instance().GetString(std::string(GamePrefs::START_TIME_PREFIX) + uid, "0");
    int64_t start = 0;
    // The whole text must be a number: "1700000000000" is taken, while "17x" stops short of the
    // end and an empty text gives an error, so both count as no start.
    auto [ptr, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), start);
    if (ec != std::errc() || ptr != stored.data() + stored.size())
        start = 0;
    if (start <= 0) {
        values[TIME] = "0";
        values[DURATION] = "0";
        return values;
    }
    int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // A clock set back gives 0, not a negative span: start 5000 and now 4000 report 0.
    int64_t span = now > start ? now - start : 0;
    values[TIME] = std::to_string(span);
    values[DURATION] = FormatTimeText(span);
    return values;
}

DwpoUmengAna::Values DwpoUmengAna::DurationValues(int chapterId, double seconds)
{
    // Converting NaN or infinity to an integer is undefined, so they become 0 first. 75.9 is sent
    // as "75", while the text is made from the unrounded seconds.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    return { { CID, std::to_string(chapterId) }, { TIME, std::to_string(static_cast<int64_t>(seconds)) },
        { DURATION, FormatTimeText(seconds) } };
}
