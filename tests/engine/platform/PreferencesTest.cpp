/*
 * Exercises the preferences store and the atomic file write beneath it, using real files in a
 * temporary folder. Values are set through the shared Preferences instance and then read back
 * either by opening the same path again or through a second Preferences object, which shows what
 * reached the disk. A hook that runs just before the rename stands in for a crash in the middle of
 * a write.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Preferences.h"
#include "tests/testkit/TestApp.h"

using engine::AtomicFile;
using engine::Preferences;
using engine::Status;

namespace {
class PreferencesTest : public ::testing::Test {
protected:
    // The hook and the shared instance outlive the test, so a hook left in place would make the
    // next test's writes fail.
    void TearDown() override
    {
        AtomicFile::BeforeRenameForTests = nullptr;
        Preferences::Instance().Close();
    }
    testkit::TempDir dir;
    Preferences& prefs = Preferences::Instance();
};

int CountFiles(const std::string& folder)
{
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}
}

TEST_F(PreferencesTest, TypedValuesWithDefaults)
{
    ASSERT_TRUE(prefs.Open(dir.File("prefs.json")).Ok()); // first run: no file yet
    EXPECT_EQ(prefs.GetInt("sp_first_open", 1), 1);
    EXPECT_FLOAT_EQ(prefs.GetFloat("sp_volumn_music", 0.5f), 0.5f);
    EXPECT_EQ(prefs.GetString("sp_getconfig_time", "0"), "0");

    prefs.SetInt("sp_first_open", 0);
    prefs.SetFloat("sp_volumn_music", 0.25f);
    prefs.SetString("c_list", "3,5");
    EXPECT_EQ(prefs.GetInt("sp_first_open", 1), 0);
    // A getter of another type sees the default, as does a deleted key.
    EXPECT_EQ(prefs.GetString("sp_first_open", "d"), "d");
    // The text replaces the integer under the same key: the next line gets its default 7, not the
    // earlier 0.
    prefs.SetString("sp_first_open", "now text");
    EXPECT_EQ(prefs.GetInt("sp_first_open", 7), 7);
    prefs.DeleteKey("sp_first_open");
    EXPECT_FALSE(prefs.HasKey("sp_first_open"));
}

TEST_F(PreferencesTest, ValuesSurviveAReopen)
{
    ASSERT_TRUE(prefs.Open(dir.File("sub/prefs.json")).Ok());
    prefs.SetFloat("sp_volumn_voice", 0.75f);
    prefs.SetString("start_time_42", "1700000000000");
    prefs.SetInt("sp_first_ask", 0);
    // Nothing is saved explicitly before this second Open, so the three values must already be in
    // the file.
    ASSERT_TRUE(prefs.Open(dir.File("sub/prefs.json")).Ok());
    EXPECT_FLOAT_EQ(prefs.GetFloat("sp_volumn_voice", 1), 0.75f);
    EXPECT_EQ(prefs.GetString("start_time_42"), "1700000000000");
    EXPECT_EQ(prefs.GetInt("sp_first_ask", 1), 0);
    prefs.DeleteAll();
    ASSERT_TRUE(prefs.Open(dir.File("sub/prefs.json")).Ok());
    EXPECT_FALSE(prefs.HasKey("sp_first_ask"));
}

TEST_F(PreferencesTest, ACrashBeforeTheRenameKeepsTheOldFile)
{
    ASSERT_TRUE(prefs.Open(dir.File("prefs.json")).Ok());
    prefs.SetInt("sp_first_login", 0);
    AtomicFile::BeforeRenameForTests = [] { return Status::Fail("simulated crash"); };
    prefs.SetInt("sp_first_login", 5);
    EXPECT_NE(prefs.LastError().find("simulated crash"), std::string::npos);
    EXPECT_EQ(CountFiles(dir.Path()), 2); // the file and the abandoned temporary file

    // A separate object knows just what is on disk: still the 0 from the first write, as the 5 did
    // not get past the rename.
    Preferences reopened;
    ASSERT_TRUE(reopened.Open(dir.File("prefs.json")).Ok());
    EXPECT_EQ(reopened.GetInt("sp_first_login", 1), 0);

    // The next write succeeds and clears the stale temporary file.
    AtomicFile::BeforeRenameForTests = nullptr;
    prefs.SetInt("sp_first_login", 6);
    EXPECT_EQ(prefs.LastError(), "");
    EXPECT_EQ(CountFiles(dir.Path()), 1);
    ASSERT_TRUE(reopened.Open(dir.File("prefs.json")).Ok());
    EXPECT_EQ(reopened.GetInt("sp_first_login", 1), 6);
}

TEST_F(PreferencesTest, DamagedFileStartsEmptyAndIsKeptAside)
{
    // The text breaks off before its closing braces, so it does not parse and even the readable
    // "a" is not taken over.
    std::ofstream(dir.File("prefs.json")) << "{\"ints\":{\"a\":1";
    EXPECT_FALSE(prefs.Open(dir.File("prefs.json")).Ok());
    EXPECT_EQ(prefs.GetInt("a", 9), 9);
    EXPECT_TRUE(std::filesystem::exists(dir.File("prefs.json.damaged")));
    // The failed Open still leaves the store usable with this path, so the write creates a good
    // new file.
    prefs.SetInt("a", 2);
    Preferences reopened;
    ASSERT_TRUE(reopened.Open(dir.File("prefs.json")).Ok());
    EXPECT_EQ(reopened.GetInt("a", 9), 2);
}

TEST_F(PreferencesTest, DefaultFileLivesInTheDataDirectory)
{
    engine::Paths::SetPersistentDataPath(dir.File("data"));
    ASSERT_TRUE(prefs.OpenDefault().Ok());
    prefs.SetInt("sp_first_open", 0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/preferences.json")));
    // The fixture's TearDown leaves Paths alone, so the override is taken back here.
    engine::Paths::Reset();
}

TEST(AtomicFileTest, WriteFailureReportsAndLeavesTargetAlone)
{
    testkit::TempDir dir;
    ASSERT_TRUE(AtomicFile::Write(dir.File("c.json"), "old").Ok());
    EXPECT_FALSE(AtomicFile::Write(dir.File("missing-folder/c.json"), "x").Ok());
    // A directory in the way of the rename.
    std::filesystem::create_directory(dir.File("d.json"));
    // A plain file cannot be renamed over a directory, so this write fails at its last step,
    // whereas the one into the missing folder has nowhere to put its file.
    std::ofstream(dir.File("d.json/inside")) << "x";
    EXPECT_FALSE(AtomicFile::Write(dir.File("d.json"), "x").Ok());
    EXPECT_EQ(AtomicFile::Read(dir.File("c.json")).ValueOr(""), "old");
    EXPECT_FALSE(AtomicFile::Read(dir.File("nope")).Ok());
}
