#include "startup/GlobalPath.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "startup/GlobalGameConfig.h"

namespace {
std::string sPersistentDataPath;

std::string Sep() { return std::string(1, engine::Paths::Separator()); }

void EnsureDirectory(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        engine::Log::Error("创建目录失败:" + path + " " + ec.message());
}

std::string LanguageFolder() { return GlobalGameConfig::LanguageTxt(GlobalGameConfig::Instance().Language); }
}

void GlobalPath::InitPersistentDataPath() { sPersistentDataPath = engine::Paths::PersistentDataPath(); }

const std::string& GlobalPath::PersistentDataPath()
{
    if (sPersistentDataPath.empty())
        InitPersistentDataPath();
    return sPersistentDataPath;
}

std::string GlobalPath::GetDataDirectoryPath(bool isRequest)
{
    std::string path = PersistentDataPath() + Sep();
    EnsureDirectory(path);
    return isRequest ? FILE_REQUEST_PRE + path : path;
}

std::string GlobalPath::DataLanguageDirectory() { return PersistentDataPath() + Sep() + LanguageFolder() + Sep(); }

std::string GlobalPath::GetDataDirectoryFilesCachePath(bool isRequest)
{
    std::string path = DataLanguageDirectory() + FilesCachePath + Sep();
    EnsureDirectory(path);
    return isRequest ? FILE_REQUEST_PRE + path : path;
}

std::string GlobalPath::AeetsLanguageDirectory() { return engine::Paths::StreamingAssetsPath() + Sep() + LanguageFolder() + Sep(); }

std::string GlobalPath::GetAssetsFilesCachePath(bool) { return AeetsLanguageDirectory() + FilesCachePath + Sep(); }

std::string GlobalPath::GetAssetsPath(bool) { return engine::Paths::StreamingAssetsPath() + Sep(); }

std::string GlobalPath::GetLanguageFileCacheName() { return LanguageFolder() + Sep() + FilesCachePath + Sep(); }

std::string GlobalPath::PATH_CONFIG() { return GetDataDirectoryPath(false) + NAME_CONFIG; }

std::string GlobalPath::PATH_RESDATA()
{
    std::string name = GlobalGameConfig::Instance().mConfigData.LocalResInfo.GetReadDataPath();
    if (!engine::Paths::IsContainedRelativePath(name))
        name.clear();
    return GetDataDirectoryFilesCachePath(false) + name;
}

std::string GlobalPath::ErrorLogDirectory() { return GetDataDirectoryPath(false) + "errorLog/"; }
