#include "startup/entry/InitPCPlatform.h"

#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "platform/BridgePC.h"
#include "platform/GroMoreAdUtils.h"
#include "platform/TrailerRewardAd.h"
#include "platform/UIRewardTrailer.h"
#include "startup/ConfigData.h"
#include "startup/GlobalGameConfig.h"

void InitPCPlatform::StartAdProvider()
{
    // The desktop's advertisement service is the story's own trailer, played
    // on the trailer panel of the scene.
    if (!UIRewardTrailer::Instance) {
        engine::Log::Warning("没有预告面板，激励视频不可用");
        return;
    }
    auto provider = std::make_shared<TrailerRewardAd>(UIRewardTrailer::Instance);
    GroMoreAdUtils::Sdk = provider;
    BridgePC::AdProvider = provider;
}

void InitPCPlatform::InitConfig(const std::string& configInfo)
{
    StartAnalytics();
    StartAdProvider();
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
