#include "startup/update/DownloadHelper.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/net/HttpClient.h"
#include "startup/GlobalPath.h"

using engine::Log;
namespace fs = std::filesystem;

void DownloadHelper::Start()
{
    MsgIds = { ChannelRes::Download };
    RegistMsg(MsgIds);
    StartCoroutine(RunMissions());
}

void DownloadHelper::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelRes::Download:
        MissionPool.push_back(std::static_pointer_cast<MsgDownload>(msg.shared_from_this()));
        break;
    default: LogUnhandled(msg); break;
    }
}

int64_t DownloadHelper::GetAllDownInfo(MsgDownload& mission)
{
    std::string folder = GlobalPath::GetDataDirectoryFilesCachePath(false);
    int64_t total = 0;
    for (auto& package : mission.DownData) {
        package.savePath = folder + package.resname;
        package.saveTempPath = folder + "temp_" + package.resname;
        total += package.filesize;
    }
    return total;
}

engine::Task DownloadHelper::RunMissions()
{
    for (;;) {
        co_await engine::WaitSeconds(0.1);
        if (MissionPool.empty())
            continue;
        auto mission = MissionPool.front();
        MissionPool.pop_front();
        co_await RunMission(mission);
    }
}

engine::Task DownloadHelper::SendProgressEveryTwoFrames(std::shared_ptr<MsgDownProgress> progress, std::shared_ptr<bool> stop)
{
    while (!*stop && mDownloadProgress < 1 && !mDownloadError) {
        progress->Progress = mDownloadProgress;
        SendMsg(std::static_pointer_cast<MsgBase>(progress));
        co_await engine::NextFrame();
        co_await engine::NextFrame();
    }
}

engine::Task DownloadHelper::RunMission(std::shared_ptr<MsgDownload> mission)
{
    int64_t total = GetAllDownInfo(*mission);
    auto progress = MsgDownProgress::Create(mission->ProgressInfoID);
    progress->Length = static_cast<int>(mission->DownData.size());
    bool failed = false;
    for (size_t i = 0; i < mission->DownData.size(); ++i) {
        const UpdateData& package = mission->DownData[i];
        std::error_code ec;
        if (fs::exists(package.savePath, ec)) {
            Log::Info("文件已经存在，跳过下载");
            continue;
        }
        Log::Info("开始下载第" + std::to_string(i) + "个文件" + package.resname);
        progress->DownData = package;
        progress->Position = static_cast<int>(i);
        mDownloadError = false;
        mDownloadProgress = 0;
        auto stop = std::make_shared<bool>(false);
        StartCoroutine(SendProgressEveryTwoFrames(progress, stop));
        co_await Transfer(package, mission, total);
        *stop = true;
        progress->Progress = mDownloadProgress;
        SendMsg(std::static_pointer_cast<MsgBase>(progress));
        co_await engine::WaitSeconds(0.5);
        if (mDownloadError) {
            // The failure has been reported; a retry sends the whole mission
            // again, and the packages already stored are skipped then.
            failed = true;
            break;
        }
    }
    if (!failed) {
        Log::Info("下载完毕，发送下载完毕信号");
        auto done = MsgDownDone::Create(mission->BackDoneID);
        done->DownData = mission->DownData;
        done->DatFiles = mission->DatFiles;
        done->Length = total;
        SendMsg(std::static_pointer_cast<MsgBase>(done));
    } else {
        Log::Error("下载文件不完整或者下载出错了");
    }
}

namespace {

int64_t FileLength(const std::string& path)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

// "bytes 100-199/200" → 100; -1 when the header has another form.
int64_t RangeStart(std::string_view header)
{
    constexpr std::string_view prefix = "bytes ";
    if (header.substr(0, prefix.size()) != prefix)
        return -1;
    header.remove_prefix(prefix.size());
    int64_t start = 0;
    size_t i = 0;
    for (; i < header.size() && header[i] >= '0' && header[i] <= '9'; ++i)
        start = start * 10 + (header[i] - '0');
    return (i > 0 && i < header.size() && header[i] == '-') ? start : -1;
}

bool WriteBytes(const std::string& path, std::string_view bytes, bool append)
{
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

engine::Task DownloadHelper::Transfer(UpdateData package, std::shared_ptr<MsgDownload> mission, int64_t total)
{
    std::error_code ec;
    fs::create_directories(fs::path(package.saveTempPath).parent_path(), ec);
    if (!fs::exists(package.saveTempPath, ec))
        WriteBytes(package.saveTempPath, {}, false);
    int64_t already = FileLength(package.saveTempPath);
    // Measured against the package itself: the mission's total would take a
    // first package as complete as soon as it were larger than the others.
    int64_t size = package.filesize;
    if (size > 0 && already > size) {
        WriteBytes(package.saveTempPath, {}, false);
        already = 0;
    }
    if (size > 0 && already == size) {
        mDownloadProgress = 1;
        fs::rename(package.saveTempPath, package.savePath, ec);
        co_return;
    }

    auto request = engine::HttpRequest::Get(package.url);
    request.Header("Range", "bytes=" + std::to_string(already) + "-");
    engine::HttpCall call = engine::HttpClient::Instance().Send(std::move(request));
    float last = 0;
    while (!call.IsDone()) {
        co_await engine::NextFrame();
        co_await engine::NextFrame();
        if (size > 0) {
            float now = static_cast<float>(static_cast<double>(already + call.Received()) / static_cast<double>(size));
            if (now > last && now < 1) {
                last = now;
                mDownloadProgress = now;
            }
        }
    }
    const engine::HttpResponse& response = call.Response();

    // Appended bytes are taken only from a partial answer that starts where
    // the file ends; a whole answer starts the file again.
    bool local = response.status == 0;
    if (response.status == 206) {
        if (RangeStart(response.Header("Content-Range")) != already) {
            WriteBytes(package.saveTempPath, {}, false);
            ReportFailure(*mission, total, "续传位置与临时文件不符");
            co_return;
        }
        WriteBytes(package.saveTempPath, response.body, true);
    } else if (response.status == 200 || (local && already == 0)) {
        WriteBytes(package.saveTempPath, response.body, false);
    } else if (local) {
        WriteBytes(package.saveTempPath, response.body, true);
    }
    if (!response.Ok()) {
        ReportFailure(*mission, total, response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error);
        co_return;
    }
    mDownloadProgress = 1;
    fs::rename(package.saveTempPath, package.savePath, ec);
    if (ec)
        ReportFailure(*mission, total, "保存文件失败:" + ec.message());
}

void DownloadHelper::ReportFailure(const MsgDownload& mission, int64_t total, const std::string& reason)
{
    mDownloadError = true;
    Log::Error("下载文件报错" + reason);
    auto fail = MsgDownDone::Create(mission.ErrorID);
    fail->DownData = mission.DownData;
    fail->DatFiles = mission.DatFiles;
    fail->ErrorMsg = reason;
    fail->Length = total;
    SendMsg(std::static_pointer_cast<MsgBase>(fail));
}
