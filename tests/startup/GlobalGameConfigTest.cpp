/*
 * Runs the start-up configuration against a temporary data folder: creating, loading, repairing
 * and saving config.json, then loading the encrypted game data it points to. The configuration,
 * the paths and the payload key are process-wide, so the fixture sets them up before each test and
 * puts them back afterwards. Many tests call config.Reset() and InitData() to imitate a new start
 * of the program, then compare the values in memory with the text on disk. The tests at the end
 * need no fixture and cover version checks, the choice of the data file and file addresses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"
#include "net/payload/AesEncryptUtil.h"
#include "startup/DwpoUtils.h"
#include "startup/GlobalGameConfig.h"
#include "startup/GlobalPath.h"
#include "story/StoryConfig.h"
#include "tests/testkit/TestApp.h"

namespace fs = std::filesystem;
using engine::AtomicFile;

namespace {
class GlobalGameConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The base folders come first and GlobalPath is initialised after them; TearDown keeps the
        // same order when it goes back to the normal paths.
        engine::Paths::SetPersistentDataPath(dir.Path() + "/data");
        engine::Paths::SetStreamingAssetsPath(dir.Path() + "/assets");
        GlobalPath::InitPersistentDataPath();
        config.Reset();
        AesEncryptUtil::SetPayloadKey("abcdefgh12345678");
    }
    void TearDown() override
    {
        // The hook is static, so one left set by a test would make later configuration writes fail
        // too.
        AtomicFile::BeforeRenameForTests = nullptr;
        AesEncryptUtil::SetPayloadKey("");
        config.Reset();
        engine::Paths::Reset();
        GlobalPath::InitPersistentDataPath();
    }
    // The marker text keeps a file that cannot be read apart from one that is there but empty.
    std::string ConfigText() { return AtomicFile::Read(GlobalPath::PATH_CONFIG()).ValueOr("<missing>"); }
    void WriteConfigText(const std::string& text)
    {
        // An ofstream does not create folders; without this line the text would be lost silently,
        // as the stream's state is not checked.
        fs::create_directories(dir.Path() + "/data");
        std::ofstream(dir.Path() + "/data/config.json") << text;
    }

    testkit::TempDir dir;
    testkit::LogCapture log;
    // A reference to the one shared instance, not a fresh object, which is why SetUp and TearDown
    // both reset it.
    GlobalGameConfig& config = GlobalGameConfig::Instance();
};

// Two data files are listed, and the one of type 120, game.txt, is the game data. ZipFileSize is
// larger than 32 bits can hold, so a narrower field would show up as a wrong number.
const char* kSavedConfig = R"({"config":{"harmonious":1,"isapplecheck":1,"dlcid":9},
    "LocalResInfo":{"ResVersion":"3","DatVersion":"4","ZipFileSize":123456789012,"DataFiles":[{"type":7,"filename":"a"},{"type":120,"filename":"game.txt"}]},
    "UserInfo":{"uid":42,"nickname":"读者","token":"t"},"NovelInfo":{"novelid":3782,"leadrole":{"roleid":7,"rolename":"林"}}})";
}

TEST_F(GlobalGameConfigTest, FirstRunWritesANewConfiguration)
{
    ASSERT_TRUE(config.InitData().Ok());
    std::string text = ConfigText();
    EXPECT_NE(text.find(R"("LocalResInfo":{"ResVersion":"0","DatVersion":"0")"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("}\n"));
    EXPECT_EQ(DwpoUtils::GetLocalResVersion(), "0");
    EXPECT_EQ(DwpoUtils::GetLocalDataVersionInt(), 0);
    EXPECT_FALSE(config.IsLogin());
    EXPECT_FALSE(config.IsHarmonious());
    EXPECT_FALSE(config.ISAppleCheck());
    // No data file listed: the game-data path is the cache folder, which does
    // not load; on a first start that is expected, not an error.
    EXPECT_EQ(GlobalPath::PATH_RESDATA(), GlobalPath::GetDataDirectoryFilesCachePath(false));
    EXPECT_FALSE(config.mResData.IsNotNull());
    EXPECT_FALSE(log.Contains(engine::eLogLevel::Error, "初始化数据包json到实体错误"));
    EXPECT_FALSE(log.Contains(engine::eLogLevel::Error, ""));
}

TEST_F(GlobalGameConfigTest, ARunStartsLoggedOutButTheFileKeepsTheUser)
{
    // The saved file holds user 42. InitData leaves that user out of memory but must not erase it
    // from disk, so the memory and the file are checked separately.
    WriteConfigText(kSavedConfig);
    ASSERT_TRUE(config.InitData().Ok());
    EXPECT_FALSE(config.IsLogin());
    EXPECT_EQ(config.GetUserId(), "");
    EXPECT_EQ(DwpoUtils::GetUserID(), 0);
    EXPECT_NE(ConfigText().find("\"uid\":42"), std::string::npos);
    EXPECT_EQ(DwpoUtils::GetLocalResVersionInt(), 3);
    EXPECT_EQ(DwpoUtils::GetLocalDataVersion(), "4");
    EXPECT_EQ(config.mConfigData.LocalResInfo.ZipFileSize, 123456789012LL);
    EXPECT_EQ(DwpoUtils::GetLeadRoleID(), 7);
    EXPECT_TRUE(config.IsHarmonious());
    // The story code has its own accessor for this flag, and it has to agree with the value loaded
    // from the file.
    EXPECT_TRUE(StoryConfig::IsHarmonious());
    EXPECT_TRUE(config.ISAppleCheck());
    EXPECT_FALSE(config.ISAndroidCheck());

    // Stands in for a login: once a user record with an id exists in memory, IsLogin turns true
    // and the id is given out as text.
    config.mConfigData.UserInfo.emplace().uid = 42;
    EXPECT_TRUE(config.IsLogin());
    EXPECT_EQ(config.GetUserId(), "42");
    int analyticsCleared = 0;
    config.OnLogout = [&] { ++analyticsCleared; };
    config.Logout();
    EXPECT_FALSE(config.IsLogin());
    EXPECT_EQ(analyticsCleared, 1);
    // The test does not call WriteConfig here, so Logout itself must have saved the file without
    // the user.
    EXPECT_EQ(ConfigText().find("\"uid\":42"), std::string::npos);
}

TEST_F(GlobalGameConfigTest, AConfigurationThatIsNotJsonIsReplaced)
{
    // The last text is valid JSON but an array, so parsing alone is not enough: the top level has
    // to be an object.
    for (const char* bad : { "{\"LocalResInfo\":{\"ResVersion\":\"3\"", "", "\xff\xfe garbage", "[1,2,3]" }) {
        SCOPED_TRACE(bad);
        WriteConfigText(bad);
        config.Reset();
        ASSERT_TRUE(config.InitData().Ok());
        EXPECT_EQ(DwpoUtils::GetLocalResVersion(), "0"); // start-up then takes the packaged versions
        EXPECT_TRUE(engine::json::Parse<ConfigData>(ConfigText()).Ok()) << ConfigText();
        // The unreadable bytes are kept beside the new file. Each pass expects its own text there,
        // so a later damaged file replaces the earlier copy.
        EXPECT_EQ(AtomicFile::Read(GlobalPath::PATH_CONFIG() + ".damaged").ValueOr(""), bad);
    }
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "配置文件无法读取"));
}

TEST_F(GlobalGameConfigTest, WritingSurvivesACrashBeforeTheRename)
{
    WriteConfigText(kSavedConfig);
    ASSERT_TRUE(config.InitData().Ok());
    // Taken after InitData, so the comparison below covers nothing but the failed write.
    const std::string before = ConfigText();
    DwpoUtils::SetLocalResVersion(10);
    // The hook fails at the point where the new text has not yet replaced the old file. Version 10
    // therefore exists in memory only, and the restart below reads 3 again.
    AtomicFile::BeforeRenameForTests = [] { return engine::Status::Fail("simulated crash"); };
    EXPECT_FALSE(config.WriteConfig().Ok());
    EXPECT_EQ(ConfigText(), before); // the old file is whole

    // The next start reads the old file; the temporary file left behind is ignored and cleared.
    AtomicFile::BeforeRenameForTests = nullptr;
    config.Reset();
    ASSERT_TRUE(config.InitData().Ok());
    EXPECT_EQ(DwpoUtils::GetLocalResVersion(), "3");
    DwpoUtils::SetLocalResVersion(11);
    DwpoUtils::SetLocalDataFiles({ { 120, "new.txt" } });
    ASSERT_TRUE(config.WriteConfig().Ok());
    int files = 0;
    // Adds 1 for each leftover temporary file, as the bool converts to 0 or 1. The successful
    // write above must leave none, including the one from the simulated crash.
    for (auto& e : fs::directory_iterator(dir.Path() + "/data"))
        files += e.path().filename().string().starts_with("config.json.tmp.");
    EXPECT_EQ(files, 0);
    config.Reset();
    ASSERT_TRUE(config.InitData().Ok());
    EXPECT_EQ(DwpoUtils::GetLocalResVersionInt(), 11);
    EXPECT_EQ(config.mConfigData.LocalResInfo.GetReadDataPath(), "new.txt");
}

TEST_F(GlobalGameConfigTest, GameDataLoadsFromTheCacheFolder)
{
    WriteConfigText(kSavedConfig);
    ASSERT_TRUE(config.InitData().Ok());
    // InitData tries to load the game data itself. Unlike on a first run, the configuration names
    // a file here, so its absence is logged as an error, yet InitData still succeeds.
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "初始化数据包json到实体错误:,文件不存在:" + GlobalPath::PATH_RESDATA()));
    EXPECT_FALSE(config.InitResData());

    // The file is encrypted with the key from SetUp, since InitResData expects an encrypted
    // payload. The cache folder has to exist already, because the stream would not create it.
    std::ofstream(GlobalPath::PATH_RESDATA()) << AesEncryptUtil::Encrypt(R"({"role":[{"roleid":7,"spinecover":"lin_spine"}],"chapter":[{"chapterid":3}]})").Value();
    ASSERT_TRUE(config.InitResData());
    EXPECT_EQ(config.CurrResData().GetChapterMapByID(3)->chapterid, 3);
    // The story records see the shared map.
    JRoleInfo lin;
    // Role 7 has the spine cover "lin_spine" in the loaded data, and SpinePath gives back "lin".
    // The record holds just an id, so the rest must come from the shared map.
    lin.roleid = 7;
    EXPECT_EQ(lin.SpinePath().value_or(""), "lin");

    // A damaged file is reported and the maps loaded before stay.
    std::ofstream(GlobalPath::PATH_RESDATA()) << "garbage!";
    // The missing file logged an error with the same beginning earlier; clearing the log ties the
    // next match to the damaged file.
    log.Clear();
    EXPECT_FALSE(config.InitResData());
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "初始化数据包json到实体错误:payload: Base64"));
    EXPECT_NE(config.CurrResData().GetChapterMapByID(3), nullptr);
}

TEST_F(GlobalGameConfigTest, PathsAndTheirRequestForms)
{
    const std::string data = dir.Path() + "/data/";
    EXPECT_EQ(GlobalPath::GetDataDirectoryPath(false), data);
    EXPECT_EQ(GlobalPath::GetDataDirectoryPath(true), "file://" + data);
    EXPECT_EQ(GlobalPath::DataLanguageDirectory(), data + "CS/");
    EXPECT_EQ(GlobalPath::GetDataDirectoryFilesCachePath(true), "file://" + data + "CS/FilesCache/");
    EXPECT_TRUE(fs::is_directory(data + "CS/FilesCache"));
    EXPECT_EQ(GlobalPath::GetAssetsPath(true), dir.Path() + "/assets/");
    EXPECT_EQ(GlobalPath::GetAssetsFilesCachePath(true), dir.Path() + "/assets/CS/FilesCache/");
    EXPECT_EQ(GlobalPath::GetLanguageFileCacheName(), "CS/FilesCache/");
    EXPECT_EQ(GlobalPath::PATH_CONFIG(), data + "config.json");
    EXPECT_EQ(GlobalPath::ErrorLogDirectory(), data + "errorLog/");

    // A name that climbs out of the cache folder is not joined to the path. The result is the bare
    // folder, the same as when no data file is listed.
    DwpoUtils::SetLocalDataFiles({ { 120, "../../outside.txt" } });
    EXPECT_EQ(GlobalPath::PATH_RESDATA(), data + "CS/FilesCache/");

    EXPECT_EQ(GlobalGameConfig::LanguageTxt(eLanguage::English), "EN");
    EXPECT_EQ(GlobalGameConfig::LanguageTxt(eLanguage::ChineseTraditional), "CT");
    EXPECT_EQ(GlobalGameConfig::LanguageTxt(eLanguage::Japanese), "");
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "enter undefine language==Japanese"));
}

TEST(PackResConfigDataTest, VersionsAndTheGameDataFile)
{
    struct Case {
        const char* res;
        const char* dat;
        bool notEmpty;
    };
    // Both versions must be whole numbers above zero: "0", "-3", "x" and "1.5" each make the pair
    // count as empty. 99999999999 does not fit in 32 bits but still counts as a version.
    for (auto c : std::initializer_list<Case> { { "1", "2", true }, { "0", "2", false }, { "", "2", false }, { "-3", "2", false },
             { "x", "2", false }, { "2", "1.5", false }, { "99999999999", "1", true } }) {
        PackResConfigData d;
        d.ResVersion = c.res;
        d.DatVersion = c.dat;
        EXPECT_EQ(d.VersionNotEmpty(), c.notEmpty) << c.res << " " << c.dat;
    }
    PackResConfigData files;
    // Type 7 alone gives no data path. With two entries of type 120, the one listed first wins.
    files.DataFiles = { { 7, "a" } };
    EXPECT_EQ(files.GetReadDataPath(), "");
    files.DataFiles.push_back({ 120, "first" });
    files.DataFiles.push_back({ 120, "second" });
    EXPECT_EQ(files.GetReadDataPath(), "first");
}

TEST(GlobalPathTest, FileAddressesEscapeEveryByteThatAnAddressWouldReadOtherwise)
{
    struct Case {
        std::string path;
        std::string url;
    };
    // Slashes and the marks - . _ ~ stay, other special bytes become %XX. A percent sign is
    // escaped too: "%41" turns into "%2541", so decoding gives back "%41" and not "A". Characters
    // outside ASCII are escaped byte by byte, so 数 becomes %E6%95%B0.
    for (const auto& c : std::vector<Case> {
             { "/srv/game/data/", "file:///srv/game/data/" },
             { "/a #?%41 b/x.txt", "file:///a%20%23%3F%2541%20b/x.txt" },
             { "/数据/a.png", "file:///%E6%95%B0%E6%8D%AE/a.png" },
             { "/a&b=c;d+e/", "file:///a%26b%3Dc%3Bd%2Be/" },
             { "/keep-._~/", "file:///keep-._~/" },
         }) {
        EXPECT_EQ(GlobalPath::ToFileUrl(c.path), c.url) << c.path;
        EXPECT_EQ(GlobalPath::FromFileUrl(c.url), c.path) << c.url;
    }
    EXPECT_EQ(GlobalPath::FromFileUrl("/plain/path%41"), "/plain/path%41") << "a path that is no address stays as it is";
    EXPECT_EQ(GlobalPath::FromFileUrl("file:///100%"), "/100%") << "a lone percent sign stays";
}
