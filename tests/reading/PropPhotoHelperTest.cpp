// The prop photo: shown at its size for 5 s; from reading one tap reads on
// once; an empty path or a failed load shows its toast and reads nothing on.
#include <gtest/gtest.h>

#include "engine/ui/RawImage.h"
#include "framework/DwpoString.h"
#include "reading/PropPhotoHelper.h"
#include "tests/reading/SceneEffectsFixture.h"

namespace {

class PropPhotoHelperTest : public effecttest::SceneEffectsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below use its canvasNode and loader.
        SceneEffectsTest::SetUp();
        panel = PropPhotoHelper::Create(canvasNode);
        // Only this path has a picture, and its 300 by 200 is the size the first test expects of
        // the node. Any other path, such as props/none.png, takes the failure branch.
        loader->pictures["props/bolt.png"] = engine::Texture::Create(300, 200, engine::Color::White());
        RunFrames(1);
    }
    void Photo(const std::string& path, ePropShowType type)
    {
        MsgData<std::string> msg(ChannelUI::UIShowPropPhoto, path);
        msg.Type = static_cast<int>(type);
        Send(msg);
    }
    PropPhotoHelper* panel = nullptr;
};

TEST_F(PropPhotoHelperTest, ShowsThePhotoAtItsSizeAndOneTapFromReadingReadsOnOnce)
{
    for (auto [type, reads] : std::initializer_list<std::pair<ePropShowType, int>> {
             { ePropShowType::TYPE_READ, 1 }, { ePropShowType::TYPE_LOG, 0 } }) {
        // Drops what the first round caught. The TYPE_LOG round expects 0, so a message left from
        // the TYPE_READ round must not be counted.
        logic->got.clear();
        Photo("props/bolt.png", type);
        ASSERT_TRUE(panel->ISDisplay());
        EXPECT_EQ(panel->mIVProp->GetNode()->Rect().sizeDelta.x, 300);
        EXPECT_EQ(panel->mIVProp->GetNode()->Rect().sizeDelta.y, 200);
        EXPECT_EQ(panel->mIVProp->GetColor().a, 1.0f);
        Tap(panel->mIVProp->GetNode());
        RunFor(0.5);
        Tap(panel->mIVProp->GetNode());
        EXPECT_EQ(NextContents(), reads);
        // With SHOW_SECONDS at 5, the 0.5 s above plus 4.3 s here makes 4.8 s, when the photo is
        // still up; the next 0.3 s reaches 5.1 s, when it is gone. The taps must not shorten that
        // time.
        RunFor(PropPhotoHelper::SHOW_SECONDS - 0.7);
        EXPECT_TRUE(panel->ISDisplay());
        RunFor(0.3);
        EXPECT_FALSE(panel->ISDisplay());
        EXPECT_EQ(panel->mIVProp->GetTexture(), nullptr);
        EXPECT_EQ(panel->mIVProp->GetColor().a, 0.0f);
        EXPECT_EQ(NextContents(), reads);
    }
}

TEST_F(PropPhotoHelperTest, AnEmptyPathOrAFailedLoadShowsItsToastAndLeavesReadingWaiting)
{
    Photo("", ePropShowType::TYPE_READ);
    Photo("props/none.png", ePropShowType::TYPE_READ);
    EXPECT_EQ(Toasts(), (std::vector<std::string> { DwpoString::PROP_URL_EMPTY, DwpoString::GET_PROP_PIC_FAIL }));
    EXPECT_TRUE(log.Contains(engine::eLogLevel::Error, "图片为空"));
    // The loader was asked once, so the empty path is turned away before any load starts.
    EXPECT_EQ(loader->asked, (std::vector<std::string> { "props/none.png" }));
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(NextContents(), 0);
}

} // namespace
