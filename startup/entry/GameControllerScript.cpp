/*
 * Collects a text describing the device and its system and shows it on a label. Start calls
 * BuildInfo, which gathers values from NetEnvironment, the system calls, SDL and /sys/class/net,
 * and adds each as a "label:value" line.
 */
#include "startup/entry/GameControllerScript.h"

#include <SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/ui/Label.h"
#include "net/NetEnvironment.h"

namespace {

// A file that cannot be opened gives an empty string, which NetworkCards takes as no address.
std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string NetworkCards()
{
    std::string out;
    std::error_code ec;
    for (auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
        std::string address = ReadLine(entry.path().string() + "/address");
        // Leaves out interfaces without a hardware address, such as loopback, which reports all
        // zeros.
        if (address.empty() || address == "00:00:00:00:00:00")
            continue;
        out += entry.path().filename().string() + "-" + address + " ";
    }
    return out;
}

} // namespace

std::string GameControllerScript::BuildInfo()
{
    const NetEnvironment& env = NetEnvironment::Instance();
    utsname uts {};
    uname(&uts);
    char host[256] = {};
    // A name that is cut short may come back without a terminator; the byte held back from the
    // zeroed buffer supplies it.
    gethostname(host, sizeof host - 1);
    long memoryMb = static_cast<long>(sysconf(_SC_PHYS_PAGES) / 1024 * (sysconf(_SC_PAGESIZE) / 1024) / 1024);
    // SDL returns null while no video driver is initialised, and a std::string must not be built
    // from null.
    std::string renderer = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "none";

    std::string text = "设备与系统信息:\n";
    auto line = [&text](const char* label, const std::string& value) { text += std::string(label) + ":" + value + "\n"; };
    line("设备模型", env.GetDeviceModel());
    line("设备名称", host);
    line("设备类型（PC电脑，掌上型）", "Desktop");
    line("系统内存大小MB", std::to_string(memoryMb));
    line("操作系统", env.GetOperatingSystem());
    line("操作系统家庭", uts.sysname);
    line("设备唯一标识符", env.GetDeviceId());
    line("应用版本名称", env.GetVersionName());
    line("网卡", NetworkCards());
    line("显卡ID", "0");
    line("显卡名称", renderer);
    line("显卡类型", "SDL");
    line("显卡供应商", "");
    line("显卡供应唯一ID", "0");
    line("显卡版本号", SDL_GetRevision());
    line("显存大小MB", "0");
    line("显卡是否支持多线程渲染", "False");
    line("支持的渲染目标数量", "1");
    return text;
}

void GameControllerScript::Start()
{
    if (messageText)
        messageText->SetText("");
    // Kept in `info` even when there is no label to show it.
    info = BuildInfo();
    if (messageText)
        messageText->SetText(info);
}
