/*
 * Unpacks archives on a worker thread while a coroutine polls it every 0.1 s and turns its state
 * into progress, done and error messages. Downloaded packages and the first-run archive both go
 * through UnZip and differ in the callbacks they pass and in whether the archive is deleted.
 * Downloaded packages are unpacked one after another, and mLastWritten holds the result of just
 * the latest successful run, so it has to be read before the next one ends.
 */
#include "startup/update/ResUnZipHelperNew.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "framework/StoryMsgRecords.h"
#include "platform/DwpoUmengAna.h"
#include "startup/GlobalPath.h"
#include "startup/UpdatedFiles.h"
#include "startup/ZipExtractor.h"

using engine::Log;
namespace fs = std::filesystem;

void ResUnZipHelperNew::Start()
{
    MsgIds = { ChannelRes::UnZip, ChannelRes::FirstResUnZip };
    RegistMsg(MsgIds);
}

void ResUnZipHelperNew::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelRes::UnZip: StartCoroutine(UnZipDownloaded(msg.shared_from_this())); break;
    case ChannelRes::FirstResUnZip: StartCoroutine(UnZipFirstRun(msg.shared_from_this())); break;
    default: LogUnhandled(msg); break;
    }
}

namespace {
// What the worker shares with the main thread: the progress and an error text.
struct Shared {
    std::atomic<float> progress { 0 };
    std::mutex lock;
    // Empty means no failure so far; read and written under `lock`.
    std::string error;
    std::vector<std::string> written;
    // Set last, once the error or the file list is in place.
    std::atomic<bool> finished { false };
};
}

// A missing target folder or archive is reported through unZipError before a thread is started.
// The callbacks run in the coroutine, not on the worker, and each may be empty.
engine::Task ResUnZipHelperNew::UnZip(std::string zipFilePath, std::string targetDirectory, std::function<void()> unZipDone,
    std::function<void(float)> unZipProgress, std::function<void(const std::string&)> unZipError, bool DeleteOriginFile)
{
    std::error_code ec;
    if (!fs::is_directory(targetDirectory, ec)) {
        if (unZipError)
            unZipError("指定的目录: " + targetDirectory + " 不存在!");
        co_return;
    }
    // "/a/b" becomes "/a/b/". Calling back() is valid because an empty path has already failed the
    // directory check.
    if (targetDirectory.back() != '/')
        targetDirectory += '/';

    // The worker reads the archive from its file as it unpacks, so a large
    // package is never held in memory whole.
    std::string archivePath = GlobalPath::FromFileUrl(zipFilePath);
    if (!fs::is_regular_file(archivePath, ec)) {
        if (unZipError)
            unZipError("获取文件失败: " + (ec ? ec.message() : std::string("not a file")) + " " + archivePath);
        co_return;
    }

    auto shared = std::make_shared<Shared>();
    // The worker owns copies of its paths, so a destroyed step leaves it
    // nothing dangling; it is joined before this step ends.
    std::thread worker([shared, archivePath, targetDirectory] {
        std::vector<std::string> written;
        auto status = ZipExtractor::ExtractFile(archivePath, targetDirectory, &shared->progress, &written);
        std::lock_guard guard(shared->lock);
        shared->written = std::move(written);
        if (!status) {
            shared->error = status.Error();
        } else {
            Log::Info("正常解压完毕,手动执行1");
        }
        shared->finished = true;
    });
    // Declared right after the thread so that every way out, destruction of the suspended
    // coroutine included, joins first; destroying a joinable std::thread terminates the program.
    // Leaving early therefore waits for the extraction to return.
    struct Joiner {
        std::thread& t;
        ~Joiner()
        {
            if (t.joinable())
                t.join();
        }
    } joiner { worker };

    for (;;) {
        co_await engine::WaitSeconds(0.1);
        std::string error;
        {
            std::lock_guard guard(shared->lock);
            error = shared->error;
        }
        // A failure ends the loop here, without calling unZipDone or deleting the archive.
        if (!error.empty()) {
            if (unZipError)
                unZipError(error);
            co_return;
        }
        float progress = shared->progress.load();
        if (unZipProgress)
            unZipProgress(progress);
        // Both conditions are needed: progress can reach 1 before the worker has handed over its
        // file list.
        if (progress >= 1 && shared->finished) {
            {
                std::lock_guard guard(shared->lock);
                // Stored before unZipDone is called, so the list is ready for the callback and for
                // the caller after its co_await.
                mLastWritten = shared->written;
            }
            if (unZipDone)
                unZipDone();
            if (DeleteOriginFile) {
                // Deletion comes after unZipDone, and a failure to delete is only logged; the
                // unpacking still counts as done.
                fs::remove(archivePath, ec);
                if (ec)
                    Log::Error("删除文件失败:" + ec.message());
            }
            co_return;
        }
    }
}

engine::Task ResUnZipHelperNew::UnZipDownloaded(std::shared_ptr<MsgBase> request)
{
    // `request` lives in the coroutine frame and keeps the message alive, so `msg` stays valid
    // across the waits.
    auto& msg = request->As<MsgUnZip>();
    for (size_t i = 0; i < msg.ZipPath.size(); ++i) {
        Log::Info("开始解压第" + std::to_string(i) + "个");
        // One message object serves the whole package; each tick updates its Progress and sends it
        // again.
        auto progress = MsgLogicUnZip::Create(msg.ProgressInfoID);
        progress->SumIndex = static_cast<int>(msg.ZipPath.size());
        progress->CurrentFileIndex = static_cast<int>(i);
        progress->ShowName = i < msg.ZipName.size() ? msg.ZipName[i] : std::string();
        // Captured by reference below, which holds because UnZip is awaited while this frame
        // exists.
        bool done = false, failed = false;
        co_await UnZip(
            msg.ZipPath[i], msg.UnZipPath, [&] { done = true; },
            [&](float p) {
                progress->Progress = p;
                SendMsg(std::static_pointer_cast<MsgBase>(progress));
            },
            [&](const std::string& error) {
                failed = true;
                // Searching backwards from position 0 can match only at the start, so this tests
                // for a prefix.
                if (error.rfind(ZipExtractor::NO_SPACE, 0) == 0)
                    DwpoUmengAna::TrackEvent("#DiskFull");
                auto report = std::make_shared<MsgUnZipError>(msg.ErrorID);
                report->IsDlc = false;
                report->ErrorMsg = error;
                report->ResData = msg.ResConfigData;
                SendMsg(std::static_pointer_cast<MsgBase>(report));
            },
            true);
        // A failure also stops the remaining packages; the ones before it have already been
        // reported as done.
        if (failed || !done)
            co_return;
        // What a downloaded package brought replaces the packaged copies.
        UpdatedFiles::Add(mLastWritten);
        auto finished = MsgLogicUnZip::Create(msg.BackDoneID);
        finished->ResData = msg.ResConfigData;
        finished->CurrentFileIndex = static_cast<int>(i);
        finished->SumIndex = static_cast<int>(msg.ZipPath.size());
        // A missing type becomes 0, for which LogicDownload stores no version.
        finished->ptype = i < msg.PType.size() ? msg.PType[i] : 0;
        // With two packages, i = 0 gives 1 == 2, false, and i = 1 gives 2 == 2, true.
        // LogicDownload writes its config on this flag.
        finished->ISFinish = i + 1 == msg.ZipPath.size();
        Log::Info("解压完成第" + std::to_string(i) + "个");
        SendMsg(std::static_pointer_cast<MsgBase>(finished));
    }
}

// The first-run archive is kept after unpacking, as the last argument to UnZip is false, and its
// files are not added to UpdatedFiles.
engine::Task ResUnZipHelperNew::UnZipFirstRun(std::shared_ptr<MsgBase> request)
{
    auto& msg = request->As<MsgFirstResUnZip>();
    auto progress = MsgLogicUnZip::Create(msg.ProgressInfoID);
    progress->SumIndex = 1;
    progress->CurrentFileIndex = 0;
    progress->ShowName = msg.ZipName;
    Log::Info("开始解压资源包");
    co_await UnZip(
        msg.ZipPath, msg.UnZipTargetPath,
        [&] {
            Log::Info("解压完成");
            auto done = std::make_shared<MsgFirstUnZipProgress>(msg.BackDoneID);
            done->ResConfigData = msg.ResConfigData;
            done->ResDlcConfigData = msg.ResDlcConfigData;
            SendMsg(std::static_pointer_cast<MsgBase>(done));
        },
        [&](float p) {
            progress->Progress = p;
            SendMsg(std::static_pointer_cast<MsgBase>(progress));
        },
        [&](const std::string& error) {
            auto report = std::make_shared<MsgUnZipError>(msg.ErrorID);
            report->IsDlc = true;
            report->ErrorMsg = error;
            SendMsg(std::static_pointer_cast<MsgBase>(report));
        },
        false);
}
