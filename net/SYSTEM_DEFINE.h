#pragma once
#include <optional>
#include <string>
#include <vector>

#include "net/JServerUrl.h"

// Process-wide server addresses and channel names.
class SYSTEM_DEFINE {
public:
    // Built-in version-check addresses for a directory without `clist`; a setting.
    static inline std::vector<std::string> INIT_URL;
    // The directory in force; none until the bootstrap succeeds.
    static inline std::optional<JServerUrl> ServerUrlInfo;
    static constexpr const char* API_PATH = "/api/v2";
    // The built-in channel; the build's own is the setting "channel"
    // (NetEnvironment::Channel), which the requests and the menu use.
    static constexpr const char* DWPO_CHL = "hobev";

    static std::string GetGameUrl();
    static std::string GetLoginUrl();
    // The bridge's sub-channel.
    static std::string STORE_CHL();
};
