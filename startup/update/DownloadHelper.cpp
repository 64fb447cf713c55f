#include "startup/update/DownloadHelper.h"

#include <cstdio>
#include <filesystem>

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
    // A name that could reach outside the cache folder refuses the whole
    // mission before any file is read, written or deleted.
    for (const auto& package : mission->DownData) {
        if (!IsPlainPackageName(package.resname)) {
            Log::Error("拒绝不安全的资源包名称：" + package.resname);
            ReportFailure(*mission, 0, "资源包名称不安全：" + package.resname);
            co_return;
        }
    }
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
        if (std::error_code sizeEc; fs::exists(package.saveTempPath, sizeEc))
            Log::Info("续传资源包" + package.resname + "，已有" + std::to_string(fs::file_size(package.saveTempPath, sizeEc)) + "字节");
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

// The temporary file of one transfer, kept open while data arrives.
class PartFile {
public:
    explicit PartFile(std::string path)
        : mPath(std::move(path))
    {
    }
    ~PartFile() { Close(); }
    bool Open(bool append)
    {
        Close();
        mFile = std::fopen(mPath.c_str(), append ? "ab" : "wb");
        return mFile != nullptr;
    }
    bool Write(std::string_view bytes)
    {
        return mFile && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), mFile) == bytes.size());
    }
    bool Close()
    {
        if (!mFile)
            return true;
        bool ok = std::fflush(mFile) == 0;
        ok = std::fclose(mFile) == 0 && ok;
        mFile = nullptr;
        return ok;
    }

private:
    std::string mPath;
    std::FILE* mFile = nullptr;
};

} // namespace

bool DownloadHelper::IsPlainPackageName(std::string_view name)
{
    // One file name inside the cache folder: no separators, no "." or ".."
    // (nor any name starting with a dot), no drive letter, no control bytes.
    if (name.empty() || name.size() > 200 || name.front() == '.')
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

engine::Task DownloadHelper::Transfer(UpdateData package, std::shared_ptr<MsgDownload> mission, int64_t total)
{
    std::error_code ec;
    fs::create_directories(fs::path(package.saveTempPath).parent_path(), ec);
    PartFile part(package.saveTempPath);
    if (!part.Open(true)) {
        ReportFailure(*mission, total, "保存文件失败:" + package.saveTempPath);
        co_return;
    }
    int64_t already = FileLength(package.saveTempPath);
    // Measured against the package itself: the mission's total would take a
    // first package as complete as soon as it were larger than the others.
    const int64_t size = package.filesize;
    if (already > size) {
        part.Open(false);
        already = 0;
    }
    if (already == size && size > 0) {
        part.Close();
        mDownloadProgress = 1;
        fs::rename(package.saveTempPath, package.savePath, ec);
        if (ec)
            ReportFailure(*mission, total, "保存文件失败:" + ec.message());
        co_return;
    }

    auto request = engine::HttpRequest::Get(package.url);
    request.Header("Range", "bytes=" + std::to_string(already) + "-");
    engine::HttpCall call = engine::HttpClient::Instance().Send(std::move(request));

    // Every two frames what arrived goes to the file, so memory holds at most
    // two frames' worth of the package. Appended bytes are taken only from a
    // partial answer that starts where the file ends; a whole answer (a
    // server that ignores the range) starts the file again.
    bool decided = false;
    int64_t written = 0;
    float last = 0;
    std::string failure;
    bool discard = false; // the temporary file can never become the package
    auto take = [&](std::string chunk) {
        if (chunk.empty() || !failure.empty())
            return;
        if (!decided) {
            decided = true;
            long status = call.HeaderStatus();
            if (status == 206) {
                if (RangeStart(call.Header("Content-Range")) != already) {
                    part.Open(false);
                    failure = "续传位置与临时文件不符";
                    return;
                }
            } else if (status != 0 && already > 0) {
                part.Open(false);
                already = 0;
            }
        }
        if (already + written + static_cast<int64_t>(chunk.size()) > size) {
            failure = "下载的文件大小与资源包不符";
            discard = true;
            return;
        }
        if (!part.Write(chunk)) {
            failure = "保存文件失败:" + package.saveTempPath;
            return;
        }
        written += static_cast<int64_t>(chunk.size());
        if (size > 0) {
            float now = static_cast<float>(static_cast<double>(already + written) / static_cast<double>(size));
            if (now > last && now < 1) {
                last = now;
                mDownloadProgress = now;
            }
        }
    };
    while (!call.IsDone() && failure.empty()) {
        co_await engine::NextFrame();
        co_await engine::NextFrame();
        if (call.HeaderStatus() < 400)
            take(call.TakeBody());
    }
    const engine::HttpResponse& response = call.Response();
    if (failure.empty() && response.Ok())
        take(call.TakeBody());
    if (!failure.empty()) {
        call.Cancel();
        part.Close();
        // A body larger than the package can never be resumed into one.
        if (discard)
            fs::remove(package.saveTempPath, ec);
        ReportFailure(*mission, total, failure);
        co_return;
    }
    const bool closed = part.Close();
    if (!response.Ok()) {
        // What arrived stays in the temporary file: the next attempt resumes there.
        ReportFailure(*mission, total, response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error);
        co_return;
    }
    if (!closed) {
        ReportFailure(*mission, total, "保存文件失败:" + package.saveTempPath);
        co_return;
    }
    if (already + written != size) {
        fs::remove(package.saveTempPath, ec);
        ReportFailure(*mission, total, "下载的文件大小与资源包不符");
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
