/*
 * Works out the program's folders from overrides, environment variables and the location of the
 * executable. One mutex guards the name and both overrides, and the getters return copies, so a
 * result stays valid after a later change. Paths are computed on each call and no folder is
 * created here.
 */
#include "engine/platform/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace engine {

namespace {
std::mutex sMutex;
std::string sAppName = "detective-story";
std::string sDataOverride;
std::string sAssetsOverride;

std::string WithoutTrailingSeparator(std::string path)
{
    // Stops at one character so that the root "/" survives.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
}

void Paths::SetAppName(std::string name)
{
    std::lock_guard lock(sMutex);
    sAppName = std::move(name);
}

void Paths::SetPersistentDataPath(std::string path)
{
    std::lock_guard lock(sMutex);
    // Made absolute now, so a later change of working directory does not move it: "data/../save/"
    // set in /home/u becomes "/home/u/save". An empty path clears the override.
    sDataOverride = path.empty() ? std::string() : WithoutTrailingSeparator(fs::absolute(path).lexically_normal().string());
}

void Paths::SetStreamingAssetsPath(std::string path)
{
    std::lock_guard lock(sMutex);
    sAssetsOverride = path.empty() ? std::string() : WithoutTrailingSeparator(fs::absolute(path).lexically_normal().string());
}

std::string Paths::PersistentDataPath()
{
    std::lock_guard lock(sMutex);
    if (!sDataOverride.empty())
        return sDataOverride;
    // XDG base directories: relative values are to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return WithoutTrailingSeparator(xdg) + "/" + sAppName;
    const char* home = std::getenv("HOME");
    // Without an absolute HOME the system's temporary folder serves as the base.
    std::string base = (home && home[0] == '/') ? home : fs::temp_directory_path().string();
    return WithoutTrailingSeparator(base + "/.local/share/" + sAppName);
}

std::string Paths::ProgramDirectory()
{
    std::error_code ec;
    // On Linux this link names the running executable; if it cannot be read, the current directory
    // stands in.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path(ec).string();
    return exe.parent_path().string();
}

std::string Paths::StreamingAssetsPath()
{
    {
        // The inner scope ends the lock before ProgramDirectory runs, which uses none of the
        // guarded state.
        std::lock_guard lock(sMutex);
        if (!sAssetsOverride.empty())
            return sAssetsOverride;
    }
    return ProgramDirectory() + "/assets";
}

bool Paths::IsContainedRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Whole parts are compared, so "a..b" passes while "a/../b" fails at its second part. The
        // last part ends at the string's end, which also catches "a/..".
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void Paths::Reset()
{
    std::lock_guard lock(sMutex);
    sAppName = "detective-story";
    sDataOverride.clear();
    sAssetsOverride.clear();
}

} // namespace engine
