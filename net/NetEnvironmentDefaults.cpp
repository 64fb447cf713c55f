// Kept apart from NetEnvironment.cpp: only the program links the start-up
// subsystem's configuration through here, tests of the pipeline do not.
#include "engine/platform/Network.h"
#include "engine/platform/Preferences.h"
#include "net/NetEnvironment.h"
#include "net/SYSTEM_DEFINE.h"
#include "startup/AppSettings.h"
#include "startup/GlobalGameConfig.h"

void NetEnvironment::UseClientDefaults()
{
    NetEnvironment& env = Instance();
    const AppSettings& settings = AppSettings::Current();
    env.AppKey = settings.appKey;
    env.BootstrapHost = settings.bootstrapHost;
    env.BootstrapFile = settings.bootstrapFile;
    env.CaFile = settings.caFile;
    // Unset (empty or not positive) settings keep the built-in values.
    if (!settings.channel.empty())
        env.Channel = settings.channel;
    if (settings.novelId > 0)
        env.NovelId = settings.novelId;
    SYSTEM_DEFINE::INIT_URL = settings.versionCheckUrls;

    env.Reachability = [] {
        switch (engine::Network::Reachability()) {
        case engine::eNetworkReachability::ReachableViaCarrierDataNetwork: return eNetReachability::ViaCarrierDataNetwork;
        case engine::eNetworkReachability::ReachableViaLocalAreaNetwork: return eNetReachability::ViaLocalAreaNetwork;
        case engine::eNetworkReachability::NotReachable: break;
        }
        return eNetReachability::NotReachable;
    };
    env.ServerTimeGap = [] { return engine::Preferences::Instance().GetString("sp_getconfig_time", "0"); };

    // The configuration counts as loaded once it holds the version check's settings.
    env.IsConfigLoaded = [] { return GlobalGameConfig::Instance().mConfigData.config.has_value(); };
    env.UserId = []() -> std::optional<int64_t> {
        const auto& user = GlobalGameConfig::Instance().mConfigData.UserInfo;
        if (!user || !GlobalGameConfig::Instance().IsLogin())
            return std::nullopt;
        return user->uid;
    };
    env.UserToken = [] {
        const auto& user = GlobalGameConfig::Instance().mConfigData.UserInfo;
        return user && GlobalGameConfig::Instance().IsLogin() ? user->token : std::string();
    };
    env.IsDlc = [] { return GlobalGameConfig::Instance().IsDlc; };
    env.DlcId = [] {
        const auto& config = GlobalGameConfig::Instance().mConfigData.config;
        return config ? config->dlcid : 0;
    };
}
