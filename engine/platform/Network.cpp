/*
 * Answers from a process-wide override when one is set, and otherwise walks the system's interface
 * list afresh on each call. The override is atomic, so one thread may change it while another
 * asks.
 */
#include "engine/platform/Network.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <atomic>

namespace engine {

namespace {
// -1 stands for no override; the enum's values start at 0.
std::atomic<int> sOverride { -1 };
}

eNetworkReachability Network::Reachability()
{
    if (int o = sOverride.load(); o >= 0)
        return static_cast<eNetworkReachability>(o);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return eNetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
        // An interface without an address can be listed with a null ifa_addr, so that is tested
        // before the family is read.
        if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        int family = it->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up ? eNetworkReachability::ReachableViaLocalAreaNetwork : eNetworkReachability::NotReachable;
}

void Network::SetReachabilityOverride(std::optional<eNetworkReachability> value)
{
    sOverride.store(value ? static_cast<int>(*value) : -1);
}

} // namespace engine
