// Two characters on the stage drawn for real through the software renderer:
// one in front on the left, one behind on the right, over a plain backdrop.
// The picture goes to test-artifacts/reading/ for a person to look at; the
// checks look for ink where each character stands, none between them, and a
// dimmer body for the one behind, never at exact pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/MsgIds.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "reading/UIRead.h"
#include "reading/UISpinePanel.h"
#include "tests/framework/PanelTest.h"
#include "tests/reading/UISpinePanelTestRigs.h"

using namespace engine;

namespace {

class Sender : public LogicBase { };

constexpr Color32 kBackdrop { 20, 24, 40, 255 };

int Distance(Color32 a, Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

int CountInk(const Texture& t, Rect r)
{
    int n = 0;
    for (int y = std::max(0, int(r.y)); y < std::min(t.Height(), int(r.YMax())); ++y)
        for (int x = std::max(0, int(r.x)); x < std::min(t.Width(), int(r.XMax())); ++x)
            n += Distance(t.GetPixel(x, y), kBackdrop) > 60;
    return n;
}

class UISpinePanelScreenshotTest : public paneltest::PanelTest { };

} // namespace

TEST_F(UISpinePanelScreenshotTest, TwoCharactersStandLeftAndRight)
{
    UIRead::mReadState = eReadingState::Normal;
    Node* back = Node::Create("Backdrop", canvasNode);
    back->Rect().Stretch();
    back->AddComponent<RawImage>()->SetColor(Color { kBackdrop.r / 255.0f, kBackdrop.g / 255.0f, kBackdrop.b / 255.0f, 1 });
    UISpinePanel::RegisterDefaultPrefab();
    Node* stageNode = Prefabs::Instantiate(UISpinePanel::PREFAB, canvasNode);
    ASSERT_NE(stageNode, nullptr);
    auto* sender = Node::Create("Sender")->AddComponent<Sender>();
    stagetest::RigCache cache;
    cache.rigs["1"] = stagetest::MakeRig("luchen", { 0.85f, 0.3f, 0.25f, 1 });
    cache.rigs["2"] = stagetest::MakeRig("qinghe", { 0.85f, 0.3f, 0.25f, 1 });
    RunFrames(1);

    auto msg = std::make_shared<MsgUISpine>(ChannelUI::UISpine);
    msg->RoleData.to = { stagetest::Role(1, cache, 1), stagetest::Role(2, cache, 0) };
    msg->RoleData.say = msg->RoleData.to[0];
    sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    RunFor(1.0);

    ui().SetScreenSize(1280, 720);
    SoftwareRenderTarget target(SoftwareRenderTarget::eAttach::OnDemand);
    ASSERT_TRUE(target.Ok());
    target.Render();
    auto shot = target.Capture();
    ASSERT_TRUE(shot);
    std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "reading";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot->SavePNG((dir / "stage_two_characters.png").string()).Ok());

    // On a 1280×720 screen a canvas unit is 2/3 of a pixel: the stage's
    // centre is (640, 360), a side is ±267 px, the feet are 333 px below the
    // centre and a body 300 units wide, scaled 1.2, is 240 px wide.
    const float unit = 720.0f / 1080.0f;
    auto bodyOf = [&](float standX) {
        float x = 640 + standX * unit;
        float feet = 360 + 500 * unit;
        return Rect { x - 100, feet - 300, 200, 240 };
    };
    Rect left = bodyOf(-400), right = bodyOf(400);
    Rect between { 640 - 60, 120, 120, 500 };
    EXPECT_GT(CountInk(*shot, left), int(left.width * left.height * 0.9)) << "the character in front stands left";
    EXPECT_GT(CountInk(*shot, right), int(right.width * right.height * 0.9)) << "the character behind stands right";
    EXPECT_EQ(CountInk(*shot, between), 0) << "nobody in the middle";
    Rect head = bodyOf(-400);
    head.y -= 250;
    head.height = 120;
    EXPECT_GT(CountInk(*shot, head), int(head.width * head.height * 0.5)) << "heads above the bodies";

    // Same rig colours: the one behind is drawn dimmer.
    Color32 front = shot->GetPixel(int(left.Center().x), int(left.Center().y));
    Color32 behind = shot->GetPixel(int(right.Center().x), int(right.Center().y));
    EXPECT_GT(front.r, behind.r + 60) << "front " << int(front.r) << " behind " << int(behind.r);
}
