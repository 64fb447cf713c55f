#include "platform/BridgeDwpo.h"

#include "engine/json/Json.h"
#include "startup/GlobalGameConfig.h"

void BridgeDwpo::Logout()
{
    GlobalGameConfig::Instance().Logout();
    Bridge::Logout();
}

void BridgeDwpo::DeleteAccount() { Bridge::DeleteAccount(); }

void BridgeDwpo::Share(const std::string& shareJson, int flag) { Bridge::Share(shareJson, flag); }

void BridgeDwpo::ShowAD(MonoBase* requester, const std::string& placementId, int flag, const std::string& chapterId)
{
    // FIXME: the mediation SDK's load-and-show sequence arrives with the
    // rewarded advertisements; until then the platform is asked directly.
    Bridge::ShowAD(placementId, flag);
}

void BridgeDwpo::UploadRoleInfo()
{
    const auto& user = GlobalGameConfig::Instance().mConfigData.UserInfo;
    RoleInfoQzn role;
    role.serverId = "qzn";
    role.serverName = "qzn";
    role.roleId = user ? std::to_string(user->uid) : std::string();
    role.roleName = "qzn" + (user ? user->GetName() : std::string());
    role.roleLevel = 1;
    role.balance = "1";
    role.type = 0;
    ExtMethod(static_cast<int>(eBridgeExtType::RoleInfo), engine::json::Write(role));
}

void BridgeDwpo::ShowDelAccount(const std::string& errorMsg)
{
    if (errorMsg.empty())
        Logout();
    else
        ShowToast(errorMsg, eToastIconType::TYPE_WRONG, 2);
}

void BridgeDwpo::ShowADStatus(const PADInfo& info)
{
    if (info.status == static_cast<int>(eADStatus::STATUS_PLAY_FAIL))
        ShowToast("广告播放失败" + std::to_string(info.code) + ",请重试", eToastIconType::TYPE_WRONG, 2);
}

void BridgeDwpo::ClearStoredLogin() { GlobalGameConfig::Instance().Logout(); }
