/*
 * Loads, holds and saves the configuration and the game data of the process. InitData must read
 * the configuration before it calls InitResData, because the game-data file's name comes from the
 * configuration through GlobalPath. Changes to mConfigData stay in memory until WriteConfig runs;
 * Logout calls it itself. Creating the instance also connects StoryConfig to it.
 */
#include "startup/GlobalGameConfig.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "startup/GlobalPath.h"
#include "story/StoryConfig.h"

using engine::Log;
using engine::Status;
namespace fs = std::filesystem;

GlobalGameConfig& GlobalGameConfig::Instance()
{
    static GlobalGameConfig instance;
    return instance;
}

GlobalGameConfig::GlobalGameConfig()
{
    // The story records read these through StoryConfig so that they need not
    // know the start-up code.
    StoryConfig::SetHarmoniousSource([] { return Instance().IsHarmonious(); });
    // Each source looks up Instance when it is called, not here: calling Instance while this
    // constructor runs would re-enter the initialisation of its own static.
    StoryConfig::SetGameDataSource([] { return &Instance().mResData; });
    StoryConfig::SetFilesCachePathSource([] { return GlobalPath::GetDataDirectoryFilesCachePath(false); });
    StoryConfig::SetCurrentUserIdSource([] { return Instance().GetUserId(); });
}

std::string GlobalGameConfig::LanguageTxt(eLanguage language)
{
    switch (language) {
    case eLanguage::English: return "EN";
    case eLanguage::ChineseSimplified: return "CS";
    case eLanguage::ChineseTraditional: return "CT";
    default: break;
    }
    Log::Error("enter undefine language==" + std::string(language == eLanguage::Japanese ? "Japanese" : std::to_string(static_cast<int>(language))));
    return {};
}

Status GlobalGameConfig::InitData()
{
    // Begins from defaults, so a repeated call keeps nothing of the earlier configuration when the
    // file is missing or unreadable.
    mConfigData = ConfigData {};
    const std::string path = GlobalPath::PATH_CONFIG();
    std::error_code ec;
    bool writeNew = !fs::exists(path, ec);
    if (!writeNew) {
        auto text = engine::AtomicFile::Read(path);
        // A failed read becomes a failed parse result, so an unreadable file and a malformed one
        // share the recovery branch below.
        auto parsed = text ? engine::json::Parse<ConfigData>(text.Value()) : engine::Result<ConfigData>::Fail(text.Error());
        if (parsed) {
            mConfigData = std::move(parsed.Value());
            if (!KeepLogin)
                mConfigData.UserInfo.reset(); // a run starts logged out
        } else {
            Log::Error("配置文件无法读取,已重建:" + parsed.Error() + ",路径：" + path);
            // The copy must come before WriteConfig, which replaces the file at this path. Its
            // error code is not examined, so a failed copy does not stop the rebuild.
            fs::copy_file(path, path + ".damaged", fs::copy_options::overwrite_existing, ec);
            writeNew = true;
        }
    }
    Status written;
    if (writeNew)
        written = WriteConfig();
    // Emptied first, so a failed InitResData leaves empty maps here, although called alone it
    // keeps the old ones. Its result is not returned: the status covers only the writing of a new
    // configuration.
    mResData = JGameDataMaps {};
    InitResData();
    return written;
}

bool GlobalGameConfig::InitResData()
{
    const std::string path = GlobalPath::PATH_RESDATA();
    std::error_code ec;
    // A configuration that lists no game-data file yet is a first start: the
    // packaged data is copied in later and loaded then; nothing went wrong.
    if (mConfigData.LocalResInfo.GetReadDataPath().empty()) {
        Log::Info("还没有数据包：等待拷贝包内数据");
        return false;
    }
    if (!fs::exists(path, ec)) {
        Log::Error("初始化数据包json到实体错误:,文件不存在:" + path);
        return false;
    }
    auto fail = [&](const std::string& reason) {
        Log::Error("初始化数据包json到实体错误:" + reason + ",路径：" + path);
        return false;
    };
    // PATH_RESDATA falls back to the cache directory when it rejects the listed name. That
    // directory passes the existence test above and is stopped here.
    if (!fs::is_regular_file(path, ec))
        return fail("not a file");
    auto text = engine::AtomicFile::Read(path);
    if (!text)
        return fail(text.Error());
    auto maps = JGameDataMaps::FormJson(text.Value());
    if (!maps)
        return fail(maps.Error());
    mResData = std::move(maps.Value());
    return true;
}

Status GlobalGameConfig::WriteConfig()
{
    // Replaced atomically rather than deleted and rewritten: dying between the
    // two would lose the versions and the novel record.
    Status s = engine::AtomicFile::Write(GlobalPath::PATH_CONFIG(), engine::json::Write(mConfigData) + "\n");
    if (!s)
        Log::Error("写入配置文件失败:" + s.Error());
    return s;
}

void GlobalGameConfig::Logout()
{
    // Cleared before the callback, so OnLogout already sees a logged-out state. A failed write is
    // logged by WriteConfig and does not hold the callback back.
    mConfigData.UserInfo.reset();
    (void)WriteConfig();
    if (OnLogout)
        OnLogout();
}

// A stored record that reports isNull counts as logged out. GetUserId relies on this test before
// it dereferences the record.
bool GlobalGameConfig::IsLogin() const { return mConfigData.UserInfo.has_value() && !mConfigData.UserInfo->isNull(); }

std::string GlobalGameConfig::GetUserId() const { return IsLogin() ? std::to_string(mConfigData.UserInfo->uid) : std::string(); }

// A missing config record answers false, and of the flag's values only 1 answers true; the next
// two methods follow the same rule.
bool GlobalGameConfig::ISAppleCheck() const { return mConfigData.config && mConfigData.config->isapplecheck == 1; }
bool GlobalGameConfig::ISAndroidCheck() const { return mConfigData.config && mConfigData.config->isandroidcheck == 1; }
bool GlobalGameConfig::IsHarmonious() const { return mConfigData.config && mConfigData.config->harmonious == 1; }

// Resets memory only: "config.json" and KeepLogin stay as they are, and the StoryConfig sources
// remain connected because the instance lives on.
void GlobalGameConfig::Reset()
{
    mConfigData = ConfigData {};
    mResData = JGameDataMaps {};
    IsDlc = false;
    Language = eLanguage::ChineseSimplified;
    OnLogout = nullptr;
}
