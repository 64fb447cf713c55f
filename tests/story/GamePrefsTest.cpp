/*
 * Checks the typed preference accessors against a real file: first the defaults of an empty store,
 * then that written values survive opening the file again. All access goes through the one shared
 * Preferences instance, so it must be opened before the getters are asked and closed at the end.
 */
#include <gtest/gtest.h>

#include "engine/platform/Preferences.h"
#include "story/Constant.h"
#include "story/GamePrefs.h"
#include "tests/testkit/TestApp.h"

TEST(GamePrefsTest, EveryKeyHasItsDefault)
{
    testkit::TempDir dir;
    auto& prefs = engine::Preferences::Instance();
    // The directory is new and holds no file yet, so opening must succeed without one and the
    // getters below show pure defaults.
    ASSERT_TRUE(prefs.Open(dir.File("prefs.json")).Ok());
    for (const char* key : { Constant::SP_FIRST_OPEN, Constant::SP_FIRST_LOGIN, Constant::SP_FIRST_MULTI_OPTION, Constant::SP_FIRST_ASK,
             Constant::SP_FIRST_ATTR, Constant::SP_FIRST_DEBRIS, Constant::SP_FIRST_REASON })
        EXPECT_EQ(GamePrefs::GetFirstFlag(key), 1) << key;
    EXPECT_FLOAT_EQ(GamePrefs::GetVolume(Constant::SP_VOLUMN_MUSIC), 0.5f);
    EXPECT_FLOAT_EQ(GamePrefs::GetVolume(Constant::SP_VOLUMN_SOUND), 1.0f);
    EXPECT_FLOAT_EQ(GamePrefs::GetVolume(Constant::SP_VOLUMN_VOICE), 1.0f);
    EXPECT_EQ(GamePrefs::GetConfigTime(), "0");
    EXPECT_EQ(GamePrefs::GetStartTime("42"), "0");
    EXPECT_EQ(GamePrefs::GetChapterList(), "");
    EXPECT_EQ(GamePrefs::GetLogLastRowId(), "");

    GamePrefs::SetFirstFlag(Constant::SP_FIRST_OPEN, 0);
    GamePrefs::SetVolume(Constant::SP_VOLUMN_MUSIC, 0.8f);
    GamePrefs::SetStartTime("42", "1700000000000");
    GamePrefs::SetChapterList("3,5");
    // Reopening the same path makes the getters answer from what was stored.
    ASSERT_TRUE(prefs.Open(dir.File("prefs.json")).Ok());
    EXPECT_EQ(GamePrefs::GetFirstFlag(Constant::SP_FIRST_OPEN), 0);
    EXPECT_FLOAT_EQ(GamePrefs::GetVolume(Constant::SP_VOLUMN_MUSIC), 0.8f);
    EXPECT_EQ(GamePrefs::GetStartTime("42"), "1700000000000");
    // Start times are kept per user id: writing one for 42 leaves 43 at its default.
    EXPECT_EQ(GamePrefs::GetStartTime("43"), "0");
    // Reads the raw key, pinning its stored name; renaming it would orphan values already saved.
    EXPECT_EQ(prefs.GetString("c_list"), "3,5");
    prefs.Close();
}
