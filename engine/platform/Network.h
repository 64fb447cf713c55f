#pragma once
#include <optional>

namespace engine {

enum class eNetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// How the device reaches the network. On a desktop any interface that is up,
// not loopback and has an address counts as the local network.
class Network {
public:
    static eNetworkReachability Reachability();
    // Fixes the answer (tests, and the headless run); nullopt asks the system again.
    static void SetReachabilityOverride(std::optional<eNetworkReachability> value);
};

} // namespace engine
