#pragma once
#include <string>

namespace engine {

// What the device says of itself: model, system, and a stable id of this
// installation (random, kept in the data folder, never derived from hardware).
class DeviceInfo {
public:
    static std::string DeviceModel();
    static std::string OperatingSystem();
    // Made on first use and kept as "device-id" in `dataDirectory`.
    static std::string DeviceUniqueIdentifier(const std::string& dataDirectory);
};

} // namespace engine
