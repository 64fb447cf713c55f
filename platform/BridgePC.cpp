#include "platform/BridgePC.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Shell.h"
#include "engine/ui/EventSystem.h"
#include "platform/BridgeRecords.h"
#include "framework/MsgRecords.h"
#include "platform/Bridge.h"
#include "platform/TrailerRewardAd.h"

extern char** environ;

void BridgePC::joinQQGroup(const std::string& key, const std::string& uid)
{
    if (QQGroupPage.empty()) {
        engine::Log::Error("no QQ group page is set");
        return;
    }
    engine::Shell::OpenURL(QQGroupPage + "?idkey=" + engine::Shell::EscapeQuery(key));
}

void BridgePC::openQQ(const std::string& qq)
{
    if (QQChatPage.empty()) {
        engine::Log::Error("no QQ chat page is set");
        return;
    }
    engine::Shell::OpenURL(QQChatPage + "?v=3&site=qq&menu=yes&uin=" + engine::Shell::EscapeQuery(qq));
}

void BridgePC::login()
{
    engine::Log::Info("调用登录login");
    if (!Bridge::Instance)
        return;
    if (Channel == "steam") {
        auto dialog = std::make_shared<MsgUIDialog>();
        dialog->ShowText = "请先打开Steam客户端";
        dialog->ShowFalse = false;
        dialog->CanClickDismiss = false;
        dialog->FunSure = [] { engine::Engine::Instance().Quit(); };
        Bridge::Instance->SendMsg(std::static_pointer_cast<MsgBase>(dialog));
        return;
    }
    Bridge::Instance->SendMsg(std::static_pointer_cast<MsgBase>(std::make_shared<MsgBaseUI>(ChannelUI::UIShowLogin, true)));
}

void BridgePC::showAD(const std::string& sceneType)
{
    engine::Log::Info("调用广告showAD：" + sceneType);
    if (AdProvider)
        AdProvider->Prepare();
}

void BridgePC::deleteAccount()
{
    if (Bridge::Instance)
        Bridge::Instance->deleteAccountSuc("");
}

namespace {

// The full path of the program `name` on the tool search path, or empty.
std::string FindTool(const std::string& name)
{
    std::string search = BridgePC::ToolSearchPath;
    if (search.empty())
        if (const char* env = std::getenv("PATH"))
            search = env;
    size_t start = 0;
    while (start <= search.size()) {
        size_t end = search.find(':', start);
        if (end == std::string::npos)
            end = search.size();
        std::string dir = search.substr(start, end - start);
        start = end + 1;
        if (dir.empty())
            continue;
        std::string full = dir + "/" + name;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0)
            return full;
    }
    return {};
}

// Starts `argv` (argv[0] a full path) without a shell; its input comes from
// `input` (nothing when empty), its output goes nowhere.
pid_t StartTool(const std::vector<std::string>& argv, const std::string& input)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Reaps `pid` in the background, so no zombie stays.
void ReapLater(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

// Runs `argv` to its end and says whether it succeeded. Clipboard programs
// hand the picture to a background copy of themselves and end at once; one
// still running after a few seconds is left to itself and counts as failed.
bool RunTool(const std::vector<std::string>& argv, const std::string& input)
{
    pid_t pid = StartTool(argv, input);
    if (pid < 0)
        return false;
    for (int i = 0; i < 500; ++i) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    engine::Log::Warning(argv[0] + " 没有结束，当作复制失败");
    ReapLater(pid);
    return false;
}

// Puts the PNG at `path` on the clipboard as a picture, where a program for
// that is installed. Returns the program used, or empty.
std::string CopyPicture(const std::string& path)
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland) {
        std::string tool = FindTool("wl-copy");
        if (!tool.empty() && RunTool({ tool, "--type", "image/png" }, path))
            return "wl-copy";
    }
    std::string tool = FindTool("xclip");
    if (!tool.empty() && RunTool({ tool, "-selection", "clipboard", "-t", "image/png", "-i", path }, {}))
        return "xclip";
    return {};
}

// Opens `folder` in the file manager; whether a program for it was started.
bool OpenFolder(const std::string& folder)
{
    std::string tool = FindTool("xdg-open");
    if (tool.empty())
        return false;
    pid_t pid = StartTool({ tool, folder }, {});
    if (pid < 0)
        return false;
    ReapLater(pid);
    return true;
}

bool IsLocalPicture(const std::string& path)
{
    std::error_code error;
    return !path.empty() && path.rfind("http", 0) != 0 && std::filesystem::is_regular_file(path, error);
}

} // namespace

void BridgePC::share(const std::string& shareJson)
{
    auto parsed = engine::json::Parse<ShareInfoQzn>(shareJson);
    if (!parsed) {
        engine::Log::Error("分享数据解析失败：" + parsed.Error());
        return;
    }
    const ShareInfoQzn& info = parsed.Value();
    std::string text = info.title;
    for (const std::string* part : { &info.desc, &info.url })
        if (!part->empty())
            text += (text.empty() ? "" : "\n") + *part;

    // The clipboard holds one thing: the picture where a program can put it
    // there (the text then shows in the dialog), else the text.
    const bool picture = IsLocalPicture(info.url);
    const std::string copier = picture ? CopyPicture(info.url) : std::string();
    bool textCopied = false;
    if (copier.empty()) {
        auto& host = engine::EventSystem::Instance().TextInputHost();
        host.SetClipboardText(text);
        // A clipboard that did not take the text (none on this system) leaves it in the dialog to copy by hand.
        textCopied = host.GetClipboardText() == text;
    }
    const bool folderOpened = picture && OpenFolder(std::filesystem::path(info.url).parent_path().string());
    engine::Log::Info("桌面分享：图片" + (copier.empty() ? std::string("未复制") : "已由 " + copier + " 复制")
        + (folderOpened ? "，已打开图片所在文件夹" : ""));
    if (!Bridge::Instance)
        return;

    std::string shown;
    if (!copier.empty())
        shown = "分享图片已复制到剪贴板";
    else if (textCopied)
        shown = "分享内容已复制到剪贴板";
    else
        shown = "剪贴板不可用，请手动分享";
    if (folderOpened)
        shown += "，图片所在的文件夹已打开";
    if (!textCopied)
        shown += "：\n" + text;
    const bool note = picture && copier.empty();
    if (note)
        shown += "\n（图片没能放进剪贴板，这需要 wl-copy 或 xclip；图片可从它所在的文件夹取用）";
    shown += textCopied && !note ? "，分享完成后点击确定" : "\n分享完成后点击确定";

    auto dialog = std::make_shared<MsgUIDialog>();
    dialog->ShowText = shown;
    dialog->CanClickDismiss = false;
    dialog->FunSure = [] {
        if (Bridge::Instance)
            Bridge::Instance->shareSuc("{}");
    };
    Bridge::Instance->SendMsg(std::static_pointer_cast<MsgBase>(dialog));
}
