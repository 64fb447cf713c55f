/*
 * Supplies the process-wide environment that requests read, and the reachability test built on it.
 * Hooks are called afresh at each read, so their answers may change between requests. An unset
 * clock falls back to the system's, and a missing or unreadable time gap becomes 0.
 */
#include "net/NetEnvironment.h"

#include <chrono>
#include <charconv>

NetEnvironment& NetEnvironment::Instance()
{
    static NetEnvironment env;
    return env;
}

void NetEnvironment::Reset() { Instance() = NetEnvironment(); }

int64_t NetEnvironment::GetServerTimeGap() const
{
    if (!ServerTimeGap)
        return 0;
    std::string text = ServerTimeGap();
    int64_t gap = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), gap);
    // The whole text must be a number: "12ab" stops early and gives 0, not 12.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return 0;
    return gap;
}

int64_t NetEnvironment::GetNowMilliseconds() const
{
    if (NowMilliseconds)
        return NowMilliseconds();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

#include "engine/core/Log.h"

#include <atomic>

bool NetIsReachable()
{
    // Every request asks; the kind of network is logged when it changes.
    static std::atomic<int> logged { -1 };
    const eNetReachability reach = NetEnvironment::Instance().GetReachability();
    // The -1 start matches no reachability value, so the first online answer is logged too.
    const bool changed = logged.exchange(static_cast<int>(reach)) != static_cast<int>(reach);
    switch (reach) {
    case eNetReachability::ViaCarrierDataNetwork:
        if (changed)
            engine::Log::Info("当前使用的是移动网络");
        return true;
    case eNetReachability::ViaLocalAreaNetwork:
        if (changed)
            engine::Log::Info("当前使用的是：WiFi");
        return true;
    case eNetReachability::NotReachable: break;
    }
    engine::Log::Error("当前没有联网");
    return false;
}
