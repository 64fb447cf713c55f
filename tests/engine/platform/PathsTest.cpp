/*
 * Checks how the data and asset folders are chosen and which relative paths count as staying
 * inside a folder. The fixture saves XDG_DATA_HOME before a test, then puts it back and resets
 * Paths, since both would carry over into later tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/Paths.h"

using engine::Paths;

namespace {
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* x = std::getenv("XDG_DATA_HOME"))
            mSaved = x;
    }
    void TearDown() override
    {
        if (mSaved)
            setenv("XDG_DATA_HOME", mSaved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        Paths::Reset();
    }
    // Empty if the variable was not set, so TearDown removes it instead of leaving an empty value.
    std::optional<std::string> mSaved;
};
}

TEST_F(PathsTest, DataDirectoryFromXdgOrOverride)
{
    setenv("XDG_DATA_HOME", "/xdg/data/", 1);
    Paths::SetAppName("mystery");
    EXPECT_EQ(Paths::PersistentDataPath(), "/xdg/data/mystery");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_TRUE(Paths::PersistentDataPath().ends_with("/.local/share/mystery")) << Paths::PersistentDataPath();
    Paths::SetPersistentDataPath("/flag/dir/");
    EXPECT_EQ(Paths::PersistentDataPath(), "/flag/dir");
}

TEST_F(PathsTest, AssetsBesideTheProgramOrOverride)
{
    EXPECT_EQ(Paths::StreamingAssetsPath(), Paths::ProgramDirectory() + "/assets");
    Paths::SetStreamingAssetsPath("/opt/game/assets/");
    EXPECT_EQ(Paths::StreamingAssetsPath(), "/opt/game/assets");
}

TEST(PathsContainmentTest, RelativePathsThatStayInside)
{
    struct Case {
        const char* path;
        bool inside;
    };
    // "a/.." is refused although it climbs no higher than the start: it names the folder itself.
    for (auto c : std::initializer_list<Case> { { "a.txt", true }, { "c/3.json", true }, { "a..b/c", true }, { "./a", true },
             { "", false }, { "/etc/passwd", false }, { "..", false }, { "../x", false }, { "a/../../x", false },
             { "a/..", false }, { "a\\..\\b", false } })
        EXPECT_EQ(Paths::IsContainedRelativePath(c.path), c.inside) << c.path;
    // The explicit length carries the zero byte along; a view of the bare literal would end after
    // "a".
    EXPECT_FALSE(Paths::IsContainedRelativePath(std::string_view("a\0b", 3)));
}
