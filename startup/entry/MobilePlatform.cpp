/*
 * Carries out the phone's part of the start: analytics first, then the configuration sync, whose
 * end sends CheckUpdate to move the start along. Separately, it requests the extraction of the
 * packaged archive, provided the free-space check passes.
 */
#include "startup/entry/MobilePlatform.h"

#include "engine/core/Log.h"
#include "framework/StoryMsgRecords.h"
#include "platform/Bridge.h"
#include "platform/DwpoUmengAna.h"
#include "startup/GlobalPath.h"
#include "story/UpdateRecords.h"

using engine::Log;

void MobilePlatform::InitConfig(const std::string& configInfo)
{
    StartAnalytics();
    StartCoroutine(SyncPackagedConfig(configInfo, [this] {
        Log::Info("初始化完毕");
        SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
    }));
}

bool MobilePlatform::EnoughSpace(int64_t fileSize)
{
    int64_t free = Bridge::GetFreeDiskSpace();
    if (free == -1)
        return true;
    // The spare room is part of the size shown: a 50 MiB file needs 60 MiB, and the dialog says
    // 60mb. Both figures are rounded down to whole MiB.
    int64_t needed = fileSize + kSpareBytes;
    if (free >= needed)
        return true;
    constexpr int64_t MiB = 1048576;
    DwpoUmengAna::TrackEvent(DwpoUmengAna::EVENT_DISK_FULL);
    ShowExitPopup("存储空间不足，游戏资源需要空间：" + std::to_string(needed / MiB) + "mb, 当前可用空间：" + std::to_string(free / MiB)
        + "mb。请删除部分文件再重新运行游戏，按确定退出。");
    return false;
}

void MobilePlatform::DoUnZipRes(const PackResConfigData& configInfo)
{
    if (!EnoughSpace(configInfo.ZipFileSize))
        return;
    std::string archive = GlobalPath::AeetsLanguageDirectory();
    // Trailing separators must go before the suffix is added: "res/zh/" becomes "res/zh.zip",
    // where it would otherwise name a file ".zip" inside the folder.
    while (!archive.empty() && (archive.back() == '/' || archive.back() == '\\'))
        archive.pop_back();
    archive += ".zip";
    SendMsg(static_cast<uint16_t>(ChannelUI::UIStartFirstResUnZip));
    auto msg = std::make_shared<MsgFirstResUnZip>();
    msg->ZipName = "资源";
    msg->ZipPath = archive;
    msg->UnZipTargetPath = GlobalPath::DataLanguageDirectory();
    msg->ResConfigData = configInfo;
    // The request carries the message ids for completion, progress and error, so the outcome comes
    // back as messages and not as a return value.
    msg->BackDoneID = ChannelLogic::FirstUnZipResDone;
    msg->ProgressInfoID = ChannelUI::UIUnZipProgres;
    msg->ErrorID = ChannelLogic::UnZipResError;
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
}
