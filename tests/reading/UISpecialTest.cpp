// Close-ups: a frame per character with its picture, from the loader or the
// resource host (the old host's addresses moved to the current one), gone
// after 3 s (1 s in fast reading).
#include <gtest/gtest.h>

#include "engine/ui/RawImage.h"
#include "net/payload/AesEncryptUtil.h"
#include "reading/UISpecial.h"
#include "startup/AppSettings.h"
#include "tests/reading/SceneEffectsFixture.h"

namespace {

// The tests send a list of characters to the close-up panel and look at the frames it makes, one
// per entry in the same order. The message is handled while it is being sent, so the frames and
// the pictures asked from the loader can be checked at once. Only the hiding needs time to pass.
// Plain paths go to the loader, while web addresses bypass it, after the panel has moved those on
// the old host to the current one.
JRoleInfo Role(int id, std::string picture)
{
    JRoleInfo role;
    role.roleid = id;
    role.cloimg = std::move(picture);
    return role;
}

class UISpecialTest : public effecttest::SceneEffectsTest {
protected:
    void SetUp() override
    {
        SceneEffectsTest::SetUp();
        panel = UISpecial::Create(canvasNode);
        RunFrames(1);
    }
    // The message is returned because the panel rewrites the addresses inside it, and a test can
    // read the result from the same object.
    std::shared_ptr<MsgData<std::vector<JRoleInfo>>> Special(std::vector<JRoleInfo> roles)
    {
        auto msg = MsgData<std::vector<JRoleInfo>>::Create(ChannelUI::UIShowSpecial, std::move(roles));
        Send(std::static_pointer_cast<MsgBase>(msg));
        return msg;
    }
    // The index must be below Frames().size(). The order is that of the characters in the message.
    engine::RawImage* Picture(size_t i) const { return panel->Frames()[i]->GetComponentInChildren<engine::RawImage>(); }
    UISpecial* panel = nullptr;
};

TEST_F(UISpecialTest, ShowsAFramePerCharacterWithItsPictureAndGoesAfterThreeSeconds)
{
    auto face = engine::Texture::Create(8, 8, engine::Color::White());
    loader->pictures["roles/lu.png"] = face;
    Special({ Role(1, "roles/lu.png"), Role(2, "roles/missing.png") });
    EXPECT_TRUE(panel->ISDisplay());
    ASSERT_EQ(panel->Frames().size(), 2u);
    EXPECT_EQ(loader->asked, (std::vector<std::string> { "roles/lu.png", "roles/missing.png" }));
    EXPECT_EQ(Picture(0)->GetTexture(), face);
    EXPECT_EQ(Picture(0)->GetColor().a, 1.0f);
    EXPECT_EQ(Picture(1)->GetTexture(), nullptr) << "a picture that did not load shows nothing";
    // 2.9 s after the message the panel is still up, and the next 0.2 s take it past the 3 s
    // limit.
    RunFor(UISpecial::SHOW_SECONDS - 0.1);
    EXPECT_TRUE(panel->ISDisplay());
    RunFor(0.2);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_TRUE(panel->Frames().empty());
    // Frames() is empty as soon as the panel hides, but the nodes themselves are gone only after
    // another frame.
    RunFrames(1);
    EXPECT_EQ(panel->GetNode()->Find("Frames")->ChildCount(), 0u) << "hiding destroys the frames";
}

TEST_F(UISpecialTest, ANewSetReplacesTheShownOneAndFastReadingShowsItOneSecond)
{
    Special({ Role(1, "a.png"), Role(2, "b.png") });
    RunFor(2);
    // Set before the second message, so that the new set is timed by the fast reading limit.
    UIRead::mReadState = eReadingState::Fast;
    Special({ Role(3, "c.png") });
    EXPECT_EQ(panel->Frames().size(), 1u);
    // 1.1 s is enough for the fast time, while a set timed for normal reading would still be
    // showing.
    RunFor(UISpecial::FAST_SHOW_SECONDS + 0.1);
    EXPECT_FALSE(panel->ISDisplay());
}

TEST_F(UISpecialTest, AnAddressOnTheOldResourceHostIsLoadedFromTheCurrentOne)
{
    AppSettings settings;
    settings.resourceHostOld = "old-res.example.com";
    settings.resourceHostNew = "127.0.0.1:9";
    // Apply() makes the settings take effect for the whole program, not for this panel alone,
    // which is why defaults are applied again further down.
    settings.Apply();
    auto msg = Special({ Role(1, "http://old-res.example.com/clo/lu.png"), Role(2, "http://other.example.com/x.png") });
    // Only the host part is exchanged and the path stays. The second address, on a host that is
    // not the old one, comes through unchanged.
    EXPECT_EQ(msg->data[0].cloimg, "http://127.0.0.1:9/clo/lu.png");
    EXPECT_EQ(msg->data[1].cloimg, "http://other.example.com/x.png");
    EXPECT_TRUE(loader->asked.empty()) << "addresses go to the remote image loader";
    EXPECT_EQ(panel->Frames().size(), 2u);
    // Puts the defaults back for the tests that follow, and gives the state without an old host
    // that the last check needs.
    AppSettings().Apply();
    EXPECT_EQ(UISpecial::CurrentHostAddress("http://old-res.example.com/a.png"), "http://old-res.example.com/a.png")
        << "no marker configured: unchanged";
}

} // namespace
