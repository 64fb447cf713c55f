#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// How the device reaches the network, as the engine reports it.
enum class eNetReachability {
    NotReachable = 0,
    ViaCarrierDataNetwork = 1,
    ViaLocalAreaNetwork = 2,
};

// What the request pipeline reads from the rest of the client: the build's
// settings, the device, the platform bridge, the configuration and the
// logged-in user. The program fills it at start-up; tests fill it with their
// own values. Every hook may be left empty, which gives the neutral value.
class NetEnvironment {
public:
    static NetEnvironment& Instance();
    // Back to the neutral values (tests).
    static void Reset();
    // Fills the hooks from the client's own subsystems: the settings in force
    // (AppSettings::Current), the configuration and user (GlobalGameConfig),
    // the preferences store and the engine's network test. The platform
    // bridge's values (version code and name, sub-channel, device id, system,
    // model) are set by the program, which owns the bridge.
    static void UseClientDefaults();

    // Settings supplied with the build.
    std::string AppKey;        // 32 lowercase hex characters; mixed into the signature, never sent
    std::string BootstrapHost; // resource host of the server directory file
    std::string BootstrapFile; // its name: 32 hex characters + ".txt"
    std::string CaFile;        // CA bundle for a server with its own certificate; empty: the system's
    std::string Channel = "hobev"; // the build's distribution channel ("chl" of every request)
    int NovelId = 3782;            // the novel's id on the server ("novelid" of every request)

    // Device and platform.
    std::function<std::string()> VersionCode;     // platform bridge version code
    std::function<std::string()> VersionName;     // application version name
    std::function<std::string()> DeviceId;        // the engine's unique device identifier
    std::function<std::string()> OperatingSystem; // the engine's operating-system text
    std::function<std::string()> DeviceModel;
    std::function<std::string()> SubChannel; // the bridge's sub-channel
    std::function<eNetReachability()> Reachability;

    // Configuration and account.
    std::function<bool()> IsConfigLoaded;
    std::function<std::optional<int64_t>()> UserId; // none without a logged-in user
    std::function<std::string()> UserToken;
    std::function<bool()> IsDlc;
    std::function<int()> DlcId;
    // Preference "sp_getconfig_time": local UTC milliseconds minus the server's.
    std::function<std::string()> ServerTimeGap;
    // UTC milliseconds since 1970; tests pin it.
    std::function<int64_t()> NowMilliseconds;

    // The hooks with their neutral values applied.
    std::string GetVersionCode() const { return VersionCode ? VersionCode() : std::string(); }
    std::string GetVersionName() const { return VersionName ? VersionName() : std::string(); }
    std::string GetDeviceId() const { return DeviceId ? DeviceId() : std::string(); }
    std::string GetOperatingSystem() const { return OperatingSystem ? OperatingSystem() : std::string(); }
    std::string GetDeviceModel() const { return DeviceModel ? DeviceModel() : std::string(); }
    std::string GetSubChannel() const { return SubChannel ? SubChannel() : std::string(); }
    eNetReachability GetReachability() const { return Reachability ? Reachability() : eNetReachability::ViaLocalAreaNetwork; }
    bool GetIsConfigLoaded() const { return IsConfigLoaded && IsConfigLoaded(); }
    std::optional<int64_t> GetUserId() const { return UserId ? UserId() : std::nullopt; }
    std::string GetUserToken() const { return UserToken ? UserToken() : std::string(); }
    bool GetIsDlc() const { return IsDlc && IsDlc(); }
    int GetDlcId() const { return DlcId ? DlcId() : 0; }
    // The gap as a number; a text that is not one counts as 0.
    int64_t GetServerTimeGap() const;
    int64_t GetNowMilliseconds() const;
};

// The network test of the request pipeline: logs what it finds.
bool NetIsReachable();
