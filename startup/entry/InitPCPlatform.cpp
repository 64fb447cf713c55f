#include "startup/entry/InitPCPlatform.h"

#include "engine/json/Json.h"
#include "startup/ConfigData.h"
#include "startup/GlobalGameConfig.h"

void InitPCPlatform::InitConfig(const std::string& configInfo)
{
    // A desktop install has its game data only in the packaged assets, so the
    // packaged data file is brought into the data folder as on a phone; only
    // then can the game-data maps be loaded.
    StartCoroutine(SyncPackagedConfig(configInfo, [this, configInfo] {
        auto packaged = engine::json::Parse<ConfigData>(configInfo);
        bool versions = packaged && packaged->LocalResInfo.VersionNotEmpty();
        auto& config = GlobalGameConfig::Instance();
        if (!versions || config.mResData.IsNotNull())
            SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
        else
            ShowExitPopup("安装包数据不完整，请重新下载安装");
    }));
}
