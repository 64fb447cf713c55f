/*
 * Runs advertisements one at a time as numbered requests and reports their progress to listeners
 * and to analytics. ShowAD makes its number current in sADRequest, and the service's callbacks
 * carry that number back to the main thread, where a result whose number is no longer current is
 * dropped. The rest ties logout, account deletion and role info to the stored user.
 */
#include "platform/BridgeDwpo.h"

#include "engine/core/Log.h"
#include "engine/json/Json.h"
#include "framework/LogicBaseThread.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "startup/GlobalGameConfig.h"

void BridgeDwpo::Logout()
{
    GlobalGameConfig::Instance().Logout();
    // The qualifier matters: a bare Logout() would call this function again, since it hides the
    // base's.
    Bridge::Logout();
}

void BridgeDwpo::DeleteAccount() { Bridge::DeleteAccount(); }

void BridgeDwpo::Share(const std::string& shareJson, int flag) { Bridge::Share(shareJson, flag); }

void BridgeDwpo::SendStatus(int flag, int code, const std::string& errorMsg, eADStatus status)
{
    if (!Instance)
        return;
    PADInfo info;
    info.flag = flag;
    info.code = code;
    info.errorMsg = errorMsg;
    info.sceneType = ADSceneType;
    info.status = static_cast<int>(status);
    Instance->SendMsg(MsgData<PADInfo>::Create(ChannelRes::ShowAdStatus, std::move(info)));
}

void BridgeDwpo::Finish(uint64_t request)
{
    // Only the current request may free the slot; an older number leaves a newer advertisement
    // running.
    if (sADRequest == request)
        sADRequest = 0;
}

void BridgeDwpo::ShowAD(MonoBase* requester, const std::string& placementId, int flag, const std::string& chapterId)
{
    // The bridge's flag describes the last advertisement started: a second
    // start now would hand the first one's result to the second's screen.
    if (sADRequest != 0) {
        engine::Log::Warning("广告正在播放，拒绝新的广告请求：" + placementId);
        if (Instance)
            Instance->ShowToast("广告播放失败" + std::to_string(CODE_BUSY) + ",请重试", eToastIconType::TYPE_WRONG, 2);
        return;
    }
    // Counting up first makes the first request 1, so 0 stays free to mean none. The count is
    // never reset: if request 1 is dropped by OnDestroy, the next is 2 and a late result for 1
    // matches nothing.
    const uint64_t request = ++sADCount;
    sADRequest = request;
    if (requester)
        requester->ShowLoading();
    DwpoUmengAna::TrackEvent(DwpoUmengAna::EVENT_AD_START, { { DwpoUmengAna::AD_CODE, placementId }, { DwpoUmengAna::CID, chapterId } });
    Bridge::ShowAD(placementId, flag);
    SendStatus(flag, 1, "", eADStatus::STATUS_PLAY_START);

    auto info = std::make_shared<GroMoreInfo>();
    info->codeId = placementId;
    // The service may call back on any thread: the work waits for the main thread.
    info->sucCallback = [request, flag, placementId, chapterId] {
        LogicBaseThread::SafeCallback([request, flag, placementId, chapterId] {
            // Tested inside the deferred work, so a second result for the same request finds the
            // slot already cleared and is not reported twice.
            if (sADRequest != request)
                return;
            // Freed before the status goes out, so a listener reacting to the result can start the
            // next advertisement without being refused.
            Finish(request);
            SendStatus(flag, 1, "", eADStatus::STATUS_WARD);
            DwpoUmengAna::TrackEvent(DwpoUmengAna::EVENT_AD_SUCCESS, { { DwpoUmengAna::AD_CODE, placementId }, { DwpoUmengAna::CID, chapterId } });
        });
    };
    info->failCallback = [request, flag, placementId, chapterId](int code, const std::string& message) {
        LogicBaseThread::SafeCallback([request, flag, placementId, chapterId, code, message] {
            if (sADRequest != request)
                return;
            Finish(request);
            SendStatus(flag, code, message, eADStatus::STATUS_PLAY_FAIL);
            DwpoUmengAna::TrackEvent(DwpoUmengAna::EVENT_AD_FAIL,
                { { DwpoUmengAna::AD_CODE, placementId }, { DwpoUmengAna::CID, chapterId }, { DwpoUmengAna::MSG, message } });
        });
    };
    if (!GroMoreAdUtils::Instance) {
        engine::Log::Error("没有广告组件，广告无法播放");
        // Failing through the callback also frees the slot; a plain return would leave sADRequest
        // set and every later start refused.
        info->failCallback(GroMoreAdUtils::CODE_NO_SERVICE, "no ad service");
        return;
    }
    if (Instance)
        Instance->SendMsg(MsgData<std::shared_ptr<GroMoreInfo>>::Create(ChannelLogic::ShowGroMore, info));
    else
        info->failCallback(GroMoreAdUtils::CODE_NO_SERVICE, "no bridge");
}

void BridgeDwpo::OnDestroy()
{
    // The slot is static and outlives the component; left set, it would block starts made under
    // the next one.
    sADRequest = 0;
    Bridge::OnDestroy();
}

void BridgeDwpo::UploadRoleInfo()
{
    const auto& user = GlobalGameConfig::Instance().mConfigData.UserInfo;
    RoleInfoQzn role;
    role.serverId = "qzn";
    role.serverName = "qzn";
    // Without a user the id is empty and the name is just "qzn"; a user with uid 42 named "abc"
    // gives "42" and "qznabc".
    role.roleId = user ? std::to_string(user->uid) : std::string();
    role.roleName = "qzn" + (user ? user->GetName() : std::string());
    role.roleLevel = 1;
    role.balance = "1";
    role.type = 0;
    ExtMethod(static_cast<int>(eBridgeExtType::RoleInfo), engine::json::Write(role));
}

void BridgeDwpo::ShowDelAccount(const std::string& errorMsg)
{
    // An empty text means the deletion went through, so the login is dropped; otherwise the login
    // stays and the text is shown.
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
