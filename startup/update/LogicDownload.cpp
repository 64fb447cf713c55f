/*
 * Drives a content update as a chain of messages, each step starting when the previous one's
 * message arrives. A start request becomes a download mission, the finished download is checked by
 * MD5, passing packages go on to be unpacked, and each unpacked package's version is kept in the
 * config until the last one has it written and asks for another update check. A failed download or
 * check offers a retry with the same package and file lists, while an unpacking error offers only
 * to quit. Waits and hashing run in coroutines, so the message handlers return without blocking.
 */
#include "startup/update/LogicDownload.h"

#include <cctype>
#include <filesystem>
#include <future>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "net/payload/MD5Utils.h"
#include "startup/DwpoUtils.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "startup/update/UIDownload.h"

using engine::Log;
namespace fs = std::filesystem;

void LogicDownload::Start()
{
    MsgIds = { ChannelLogic::DownloadDone, ChannelLogic::DownloadFail, ChannelLogic::StartDownload, ChannelLogic::UnZipResDone,
        ChannelLogic::FirstUnZipResDone, ChannelLogic::UnZipResError };
    RegistMsg(MsgIds);
}

void LogicDownload::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::StartDownload: DoStartDownload(msg.As<MsgData<Resinfo>>().data); break;
    // Shared ownership is passed on because the check runs over many frames, after this handler
    // has returned; the other handlers copy what they need and take a plain reference.
    case ChannelLogic::DownloadDone: DoDownloadDone(std::static_pointer_cast<MsgDownDone>(msg.shared_from_this())); break;
    case ChannelLogic::DownloadFail: DoDownloadFail(msg.As<MsgDownDone>()); break;
    case ChannelLogic::UnZipResDone: DoUnZipDone(msg.As<MsgLogicUnZip>()); break;
    case ChannelLogic::FirstUnZipResDone: DoFirstUnZipDone(msg.As<MsgFirstUnZipProgress>()); break;
    case ChannelLogic::UnZipResError:
        ShowExitPopup("解压资源包失败，错误信息：" + msg.As<MsgUnZipError>().ErrorMsg + "，请退出重试");
        break;
    default: LogUnhandled(msg); break;
    }
}

void LogicDownload::ShowTip(const std::string& text)
{
    // Passing the current value back leaves the bar where it is and changes only the text.
    if (mUI)
        mUI->SetProgress(mUI->ProgressValue(), text);
}

void LogicDownload::DoStartDownload(const Resinfo& info)
{
    SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgBaseUI>(ChannelUI::UIShowDownload, true)));
    if (mUI)
        mUI->SetProgress(0, "正在准备下载资源...");
    std::vector<UpdateData> packages;
    // An empty url means this package is not updated. With both present the resource package comes
    // before the data package, and CheckMd5 walks them in the order they are listed.
    if (!info.res.url.empty()) {
        Log::Info("需要更新资源包:" + info.res.resname);
        UpdateData res = info.res;
        res.resShowName = "资源包";
        packages.push_back(res);
    }
    if (!info.dat.url.empty()) {
        Log::Info("需要更新数据包：" + info.dat.resname);
        UpdateData dat = info.dat;
        dat.resShowName = "数据包";
        packages.push_back(dat);
    }
    auto mission = std::make_shared<MsgDownload>();
    mission->DownData = std::move(packages);
    mission->DatFiles = info.files;
    mission->BackDoneID = ChannelLogic::DownloadDone;
    mission->ProgressInfoID = ChannelUI::UIDownloadProgress;
    mission->ErrorID = ChannelLogic::DownloadFail;
    // The first mission goes out after 1.5 s; a retry through SendMission goes out at once.
    StartCoroutine(SendAfter(1.5, mission));
}

// Used by the retry dialogs. The packages already carry the resShowName set in DoStartDownload, so
// they are sent unchanged, and the same reply ids bring the result back through AnalysisMsg.
void LogicDownload::SendMission(const std::vector<UpdateData>& packages, const std::vector<UpdateFile>& files)
{
    auto mission = std::make_shared<MsgDownload>();
    mission->DownData = packages;
    mission->DatFiles = files;
    mission->BackDoneID = ChannelLogic::DownloadDone;
    mission->ProgressInfoID = ChannelUI::UIDownloadProgress;
    mission->ErrorID = ChannelLogic::DownloadFail;
    SendMsg(std::static_pointer_cast<MsgBase>(mission));
}

engine::Task LogicDownload::SendAfter(double seconds, std::shared_ptr<MsgBase> msg)
{
    co_await engine::WaitSeconds(seconds);
    SendMsg(std::move(msg));
}

void LogicDownload::DoDownloadDone(std::shared_ptr<MsgDownDone> done) { StartCoroutine(CheckMd5(std::move(done))); }

engine::Task LogicDownload::CheckMd5(std::shared_ptr<MsgDownDone> done)
{
    for (const auto& package : done->DownData) {
        // One worker at a time; the main thread looks each frame.
        auto future = std::async(std::launch::async, [path = package.savePath] { return MD5Utils::Md5OfFile(path); });
        // The lambda refers to the future in this coroutine's frame, which stays in place during
        // the wait. A zero timeout only polls, so a slow hash does not stall the frame.
        co_await engine::WaitUntil([&future] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        auto md5 = future.get();
        std::string actual = md5 ? md5.Value() : std::string();
        std::string expected = package.filehash;
        // Folding to lower case lets an expected "AB12" match an actual "ab12". The cast to
        // unsigned char is needed because tolower is undefined for negative char values.
        for (char& c : expected)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A missing file or an empty expected digest never passes.
        if (actual.empty() || expected.empty() || actual != expected) {
            Log::Error("md5校验失败：" + package.savePath + "\n" + package.filehash + "-" + actual);
            std::error_code ec;
            // One mismatch discards the files of the whole mission, packages that already passed
            // included, so that a retry starts over. Removal errors are ignored, and an absent
            // file is not an error.
            for (const auto& p : done->DownData) {
                fs::remove(p.savePath, ec);
                fs::remove(p.saveTempPath, ec);
            }
            auto dialog = std::make_shared<MsgUIDialog>();
            dialog->ShowText = "文件校验失败，是否重新下载？";
            dialog->CanClickDismiss = false;
            auto alive = AliveToken();
            // The dialog may be answered after this object is gone, so the callback owns copies of
            // the lists and uses `this` only while the token is alive.
            dialog->FunSure = [this, alive, packages = done->DownData, files = done->DatFiles] {
                if (!alive.expired())
                    SendMission(packages, files);
            };
            dialog->FunCancle = [] { engine::Engine::Instance().Quit(); };
            SendMsg(std::static_pointer_cast<MsgBase>(dialog));
            co_return;
        }
    }
    Log::Info("md5检查正常，开始解压更新的资源");
    auto unzip = std::make_shared<MsgUnZip>();
    unzip->ToNamePath(done->DownData, done->DatFiles);
    unzip->BackDoneID = ChannelLogic::UnZipResDone;
    unzip->ProgressInfoID = ChannelUI::UIUnZipProgres;
    unzip->ErrorID = ChannelLogic::UnZipResError;
    unzip->UnZipPath = GlobalPath::GetDataDirectoryFilesCachePath(false);
    SendMsg(std::static_pointer_cast<MsgBase>(unzip));
}

void LogicDownload::DoDownloadFail(const MsgDownDone& done)
{
    // Unlike a failed check, this deletes nothing, so the temporary file of an interrupted
    // transfer stays for the retry to resume.
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = "下载发生错误，错误信息：" + done.ErrorMsg + "。是否重试？";
    dialog->CanClickDismiss = false;
    auto alive = AliveToken();
    dialog->FunSure = [this, alive, packages = done.DownData, files = done.DatFiles] {
        if (!alive.expired())
            SendMission(packages, files);
    };
    dialog->FunCancle = [] { engine::Engine::Instance().Quit(); };
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}

void LogicDownload::DoUnZipDone(const MsgLogicUnZip& done)
{
    auto& config = GlobalGameConfig::Instance();
    // Type 2 stores the data version and its file list, type 1 only the resource version; another
    // type changes neither.
    if (done.ptype == 2) {
        Log::Info("保存数据版本" + done.ResData.DatVersion);
        config.mConfigData.LocalResInfo.DatVersion = done.ResData.DatVersion;
        config.mConfigData.LocalResInfo.DataFiles = done.ResData.DataFiles;
        config.InitResData();
    } else if (done.ptype == 1) {
        Log::Info("保存资源版本" + done.ResData.ResVersion);
        config.mConfigData.LocalResInfo.ResVersion = done.ResData.ResVersion;
    }
    // Only the last package writes the config: with two packages, the first one's version stays in
    // memory until the second is done. A failed write is logged and the update check still
    // follows.
    if (done.ISFinish) {
        ShowTip("资源更新完毕，正在进入...");
        if (auto written = config.WriteConfig(); !written)
            Log::Error("写入配置失败:" + written.Error());
        StartCoroutine(SendAfter(0.5, MsgBase::CreateMsg(ChannelLogic::CheckUpdate)));
    }
}

void LogicDownload::DoFirstUnZipDone(const MsgFirstUnZipProgress& done)
{
    Log::Error("保存首次解压资源包版本:" + done.ResConfigData.ResVersion + "," + done.ResConfigData.DatVersion + done.ResDlcConfigData.ResVersion
        + "," + done.ResDlcConfigData.DatVersion);
    auto& config = GlobalGameConfig::Instance();
    // Replaces the whole local record, where DoUnZipDone changes single fields; the DLC versions
    // are only logged.
    config.mConfigData.LocalResInfo = done.ResConfigData;
    if (auto written = config.WriteConfig(); !written)
        Log::Error("写入配置失败:" + written.Error());
    ShowTip("初始化完毕，正在进入...");
    SendMsg(static_cast<uint16_t>(ChannelLogic::CheckUpdate));
}

void LogicDownload::ShowExitPopup(const std::string& text)
{
    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = text;
    dialog->ShowFalse = false;
    dialog->CanClickDismiss = false;
    // No FunCancle is set and dismissing by click is off, so confirming, which quits, is the one
    // answer handled here.
    dialog->FunSure = [] {
        Log::Info("退出应用");
        engine::Engine::Instance().Quit();
    };
    SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}
