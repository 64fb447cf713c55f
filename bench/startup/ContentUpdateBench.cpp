// Download + MD5 check + unpack of one content package on loopback through
// the client's DownloadHelper, LogicDownload and ResUnZipHelperNew, with the
// process's peak resident memory, and the same file through curl, md5sum and
// unzip for comparison. Bounded by the package size.
//
//   bench_content_update [--mb 100]
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/platform/Paths.h"
#include "framework/MsgCenter.h"
#include "framework/StoryMsgRecords.h"
#include "net/payload/MD5Utils.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "startup/update/DownloadHelper.h"
#include "startup/update/LogicDownload.h"
#include "startup/update/ResUnZipHelperNew.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A package of files of random bytes (as pictures and sounds are: they do
// not compress), written entry by entry from files on disk.
void MakePackage(const fs::path& zipPath, const fs::path& scratch, int megabytes)
{
    std::mt19937_64 random(42);
    fs::create_directories(scratch);
    int error = 0;
    zip_t* zip = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    const int files = std::max(1, megabytes / 2);
    const size_t each = static_cast<size_t>(megabytes) * 1024 * 1024 / static_cast<size_t>(files);
    std::string block(each, '\0');
    for (int i = 0; i < files; ++i) {
        for (size_t j = 0; j + 8 <= block.size(); j += 8) {
            uint64_t v = random();
            std::memcpy(block.data() + j, &v, 8);
        }
        fs::path file = scratch / ("bg_" + std::to_string(i) + ".png");
        std::ofstream(file, std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
        zip_file_add(zip, ("bg/" + file.filename().string()).c_str(), zip_source_file(zip, file.c_str(), 0, 0), 0);
    }
    zip_close(zip);
    fs::remove_all(scratch);
}

// Catches the end of the client's update: the version check it asks for
// again, or a dialog that something failed.
class EndWatcher : public LogicBase {
public:
    bool done = false, failed = false;
    void Start() override
    {
        MsgIds = { ChannelLogic::CheckUpdate };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase&) override { done = true; }
};
class DialogWatcher : public UIShowBase {
public:
    std::string text;
    void Start() override
    {
        MsgIds = { ChannelUI::UIShowDialogSure };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override { text = msg.As<MsgUIDialog>().ShowText; }
};

// Takes the progress reports that the download panel would show.
class ProgressSink : public UIShowBase {
public:
    void Start() override
    {
        MsgIds = { ChannelUI::UIDownloadProgress, ChannelUI::UIUnZipProgres };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase&) override { }
};

} // namespace

int main(int argc, char** argv)
{
    int megabytes = 100;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mb") == 0)
            megabytes = std::max(1, std::atoi(argv[i + 1]));

    const fs::path work = fs::temp_directory_path() / ("ds-bench-update-" + std::to_string(getpid()));
    fs::create_directories(work / "served");
    const fs::path package = work / "served" / "res_1_2.zip";
    MakePackage(package, work / "scratch", megabytes);
    const auto size = static_cast<int64_t>(fs::file_size(package));
    const std::string md5 = MD5Utils::Md5OfFile(package.string()).Value();

    // The server runs in a process of its own, so its memory (it reads a
    // served file whole) is not counted as the client's.
    httplib::Server server;
    server.set_mount_point("/res", (work / "served").string());
    int port = server.bind_to_any_port("127.0.0.1");
    pid_t serving = fork();
    if (serving == 0) {
        server.listen_after_bind();
        _exit(0);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/res/res_1_2.zip";

    // The client's side, on the real clock.
    engine::Log::SetStderrLevel(engine::eLogLevel::Warning);
    engine::HeadlessBackend backend(engine::HeadlessBackend::eClock::Real);
    engine::Engine::Instance().SetBackend(&backend);
    engine::Paths::SetPersistentDataPath((work / "data").string());
    GlobalPath::InitPersistentDataPath();
    fs::create_directories(GlobalPath::GetDataDirectoryFilesCachePath(false));
    engine::Node* root = engine::Node::Create("MsgCenter");
    root->AddComponent<MsgCenter>();
    engine::Node::Create("Download", root)->AddComponent<DownloadHelper>();
    engine::Node::Create("UnZip", root)->AddComponent<ResUnZipHelperNew>();
    auto* logic = engine::Node::Create("LogicDownload", root)->AddComponent<LogicDownload>();
    auto* end = engine::Node::Create("End", root)->AddComponent<EndWatcher>();
    auto* dialog = engine::Node::Create("Dialog", root)->AddComponent<DialogWatcher>();
    engine::Node::Create("Progress", root)->AddComponent<ProgressSink>();
    backend.RunFrames(2);

    const long peakBefore = PeakKiB();
    UpdateData data;
    data.ptype = 1;
    data.resversion = 2;
    data.resname = "res_1_2.zip";
    data.filehash = md5;
    data.filesize = static_cast<int>(size);
    data.url = url;
    data.resShowName = "资源包";
    auto mission = std::make_shared<MsgDownload>();
    mission->DownData = { data };
    mission->BackDoneID = ChannelLogic::DownloadDone;
    mission->ProgressInfoID = ChannelUI::UIDownloadProgress;
    mission->ErrorID = ChannelLogic::DownloadFail;
    const auto start = Clock::now();
    logic->SendMsg(std::static_pointer_cast<MsgBase>(mission));
    backend.RunUntil([&] { return end->done || !dialog->text.empty(); }, 3600, 0);
    const double clientSeconds = Seconds(start);
    const long peakAfter = PeakKiB();
    const bool ok = end->done && dialog->text.empty();

    // The same file through the usual tools.
    auto timed = [](const std::string& command) {
        const auto t = Clock::now();
        int rc = std::system(command.c_str());
        return rc == 0 ? Seconds(t) : -1.0;
    };
    const std::string out = (work / "tools").string();
    fs::create_directories(out);
    double curl = timed("curl -s -o " + out + "/p.zip " + url);
    double sum = timed("md5sum " + out + "/p.zip > /dev/null");
    double unzip = timed("unzip -q -o " + out + "/p.zip -d " + out + "/x");

    kill(serving, SIGTERM);
    waitpid(serving, nullptr, 0);
    engine::Engine::Instance().Reset();
    fs::remove_all(work);

    const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("package: %.1f MiB (%d files of random bytes)\n", mb, std::max(1, megabytes / 2));
    std::printf("client (download + md5 + unpack): %s, %.2f s, %.1f MiB/s, peak resident %.1f MiB (%.1f MiB before)\n",
        ok ? "ok" : ("failed: " + dialog->text).c_str(), clientSeconds, mb / clientSeconds, peakAfter / 1024.0, peakBefore / 1024.0);
    if (curl >= 0 && sum >= 0 && unzip >= 0)
        std::printf("curl + md5sum + unzip: %.2f s (%.2f + %.2f + %.2f), %.1f MiB/s\n", curl + sum + unzip, curl, sum, unzip,
            mb / (curl + sum + unzip));
    // The client waits fixed steps (1.5 s before a mission, 0.5 s after each
    // package, 0.1 s polls); they are part of its figure.
    return ok ? 0 : 1;
}
