// The title card of a root chapter, as built into the reading screen's
// template and started through UIRead::ShowChapterSplash.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include "engine/core/Node.h"
#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "reading/UIRead.h"
#include "reading/UIReadChapterSplash.h"
#include "tests/net/NetFixture.h"

namespace {

// Sets just the index, which selects the number picture, and the title; the other fields keep
// their defaults.
JChapterinfo Chapter(int index, std::string title)
{
    JChapterinfo chapter;
    chapter.index = index;
    chapter.title = std::move(title);
    return chapter;
}

// Works on the card inside the real reading screen, so starting, hiding and dropping it go through
// UIRead and the component clock.
class UIReadChapterSplashTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        UIRead::RegisterDefaultPrefab();
        auto* node = Prefabs::Instantiate(UIRead::PREFAB, nullptr);
        ASSERT_NE(node, nullptr);
        panel = node->GetComponent<UIRead>();
        splash = panel->mChapterSplash;
        ASSERT_NE(splash, nullptr);
        StartComponents();
        // Opens the reading screen before each test, because the card belongs to it and is dropped
        // when it hides.
        sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        RunFrames(1);
    }
    void TearDown() override
    {
        // Registered pictures are shared by the whole process. Clearing them keeps the picture of
        // number 77 from reaching later tests.
        engine::BuiltinPictures::Clear();
        NetTest::TearDown();
    }

    UIRead* panel = nullptr;
    UIReadChapterSplash* splash = nullptr;
};

// Each occurrence of "高中" becomes "学", wherever it stands: "高中与高中" turns into "学与学". "大学的钟声" has
// no such pair and stays as it is, and an empty title stays empty.
TEST(UIReadChapterSplashTitleTest, HighSchoolReadsAsSchool)
{
    struct Case {
        const char* in;
        const char* out;
    };
    for (auto [in, out] : std::initializer_list<Case> {
             { "高中生", "学生" },
             { "高中生的秘密", "学生的秘密" },
             { "高中与高中", "学与学" },
             { "大学的钟声", "大学的钟声" },
             { "", "" },
         })
        EXPECT_EQ(UIReadChapterSplash::TitleOf(Chapter(1, in)), out) << in;
}

TEST_F(UIReadChapterSplashTest, TheCardShowsForItsSecondsThenGoesOn)
{
    int done = 0;
    panel->ShowChapterSplash(Chapter(2, "高中生"), 3.0f, [&] { ++done; });
    EXPECT_TRUE(splash->ISDisplay());
    EXPECT_EQ(splash->mTVTitle->Text(), "学生");
    RunFor(0.5);
    float halfway = splash->mTVTitle->GetColor().a;
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 0.8f) << "the title fades in over a second";
    RunFor(0.6);
    EXPECT_FLOAT_EQ(splash->mTVTitle->GetColor().a, 1.0f);
    // The light pulses: it goes up and comes down again.
    float lightLow = 1, lightHigh = 0;
    for (int i = 0; i < 30; ++i) {
        RunFor(0.05);
        lightLow = std::min(lightLow, splash->mIVLight->GetColor().a);
        lightHigh = std::max(lightHigh, splash->mIVLight->GetColor().a);
    }
    EXPECT_GT(lightHigh, 0.9f);
    EXPECT_LT(lightLow, 0.3f);

    RunFor(3.0 - 1.1 - 1.5 - 0.1);
    EXPECT_EQ(done, 0);
    // Passes the 3 second mark by about 0.1. The continuation runs before the card is gone, which
    // takes up to another 0.6 seconds of fading.
    RunFor(0.2);
    EXPECT_EQ(done, 1);
    RunFor(0.6);
    EXPECT_FALSE(splash->ISDisplay());
    EXPECT_FLOAT_EQ(splash->mTVTitle->GetColor().a, 0.0f);
    EXPECT_FLOAT_EQ(splash->mIVLight->GetColor().a, 0.0f);
    // The continuation must not run again once the card has closed.
    RunFor(5);
    EXPECT_EQ(done, 1);
}

// The picture is looked up by a path that ends in the chapter's index. When there is none, the
// sprite is cleared and the image turned transparent, so neither the previous number nor an empty
// box is left on the card.
TEST_F(UIReadChapterSplashTest, TheNumberPictureIsShownOrMadeTransparent)
{
    auto picture = engine::Sprite::FromTexture(engine::Texture::Create(8, 4, engine::Color::White()));
    // Numbers past the generated ones, so the packaged pictures never answer.
    engine::BuiltinPictures::Register("Read/ChapterSplash/chapter_cover_title_number77", picture);
    panel->ShowChapterSplash(Chapter(77, "雾港"), 1.0f, nullptr);
    EXPECT_EQ(splash->mIVNumber->GetSprite(), picture);
    EXPECT_FLOAT_EQ(splash->mIVNumber->GetColor().a, 1.0f);

    panel->ShowChapterSplash(Chapter(99, "钟声"), 1.0f, nullptr);
    EXPECT_EQ(splash->mIVNumber->GetSprite(), nullptr);
    EXPECT_FLOAT_EQ(splash->mIVNumber->GetColor().a, 0.0f);

    // The alpha of 0 set for the missing picture would stick if showing a found one did not set it
    // back to 1.
    panel->ShowChapterSplash(Chapter(77, "雾港"), 1.0f, nullptr);
    EXPECT_FLOAT_EQ(splash->mIVNumber->GetColor().a, 1.0f) << "opaque again after a missing one";
}

TEST_F(UIReadChapterSplashTest, HidingRightNowStillGoesOnInTime)
{
    int done = 0;
    panel->ShowChapterSplash(Chapter(1, "序"), 2.0f, [&] { ++done; });
    panel->HideChapterSplash();
    EXPECT_FALSE(splash->ISDisplay()) << "at once, without a fade";
    RunFor(1.9);
    EXPECT_EQ(done, 0);
    RunFor(0.2);
    EXPECT_EQ(done, 1);
}

// Unlike hiding the card, closing the whole screen cancels the continuation. The 3 seconds go past
// the card's 2, so a timer left running would be noticed.
TEST_F(UIReadChapterSplashTest, LeavingTheReadingScreenDropsTheCard)
{
    int done = 0;
    panel->ShowChapterSplash(Chapter(1, "序"), 2.0f, [&] { ++done; });
    sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    RunFor(3);
    EXPECT_FALSE(splash->ISDisplay());
    EXPECT_EQ(done, 0) << "the chapter it led to is no longer being read";
}

} // namespace
