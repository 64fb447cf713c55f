#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/DwpoString.h"
#include "framework/Prefabs.h"
#include "framework/UIDialogSure.h"
#include "framework/UIPictures.h"
#include "framework/UIToast.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

class Sender : public LogicBase { };

// Pixels in a screen rectangle whose colour is far from `bg`.
int CountInk(const Texture& t, Rect r, Color32 bg)
{
    int n = 0;
    for (int y = int(r.y); y < int(r.YMax()); ++y)
        for (int x = int(r.x); x < int(r.XMax()); ++x) {
            Color32 p = t.GetPixel(x, y);
            if (std::abs(p.r - bg.r) + std::abs(p.g - bg.g) + std::abs(p.b - bg.b) > 90)
                ++n;
        }
    return n;
}

// Bright, cream-coloured pixels: the dialog's and toast's text.
int CountLightText(const Texture& t, Rect r)
{
    int n = 0;
    for (int y = int(r.y); y < int(r.YMax()); ++y)
        for (int x = int(r.x); x < int(r.XMax()); ++x) {
            Color32 p = t.GetPixel(x, y);
            if (p.r > 170 && p.g > 160 && p.b > 140)
                ++n;
        }
    return n;
}

class CommonPanelsScreenshotTest : public paneltest::PanelTest { };

} // namespace

TEST_F(CommonPanelsScreenshotTest, DialogOverToastWithChineseText)
{
    // A reading screen behind: a picture background.
    Node* bg = Node::Create("Background", canvasNode);
    bg->Rect().Stretch();
    auto* bgImage = bg->AddComponent<Image>();
#ifdef DS_UI_ASSETS
    bgImage->SetSprite(UIPictures::Get("Read/main_interface_bg"));
#else
    bgImage->SetColor({ 0.1f, 0.12f, 0.2f, 1 });
#endif
    UIToast::RegisterDefaultPrefab();
    UIDialogSure::RegisterDefaultPrefab();
    auto* toast = Prefabs::Instantiate("Prefabs/UIToast", canvasNode)->GetComponent<UIToast>();
    auto* dialog = Prefabs::Instantiate("Prefabs/UIDialogSure", canvasNode)->GetComponent<UIDialogSure>();
    auto* sender = Node::Create("Logic")->AddComponent<Sender>();
    RunFrames(1);

    sender->ShowToast(DwpoString::SAVE_STORE_SUC, eToastIconType::TYPE_RIGHT, 5);
    auto msg = std::make_shared<MsgUIDialog>();
    msg->ShowText = DwpoString::RESTART_TIP;
    sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    RunFor(0.6);

    ui().SetScreenSize(1280, 720);
    SoftwareRenderTarget target(SoftwareRenderTarget::eAttach::OnDemand);
    ASSERT_TRUE(target.Ok());
    target.Render();
    auto shot = target.Capture();
    ASSERT_TRUE(shot);
    EXPECT_TRUE(shot->SavePNG(Artifact("dialog_over_toast_1280x720.png")).Ok());

    // The dialog's text is on its box, in its upper part, and the box is centred.
    Rect box = ui().ScreenRectOf(dialog->TVTip->GetNode()->Parent());
    EXPECT_NEAR(box.Center().x, 640, 2);
    EXPECT_NEAR(box.Center().y, 360, 2);
    Rect tip = ui().ScreenRectOf(dialog->TVTip->GetNode());
    EXPECT_GT(CountLightText(*shot, tip), 1500) << "the question is drawn";
    // Its two lines fit inside the box.
    EXPECT_GE(tip.y, box.y);
    EXPECT_LE(tip.YMax(), box.YMax());
    // The confirm label is dark on the brass button, the cancel label brass on ink.
    Rect sure = ui().ScreenRectOf(dialog->BtnSure->GetNode());
    Rect cancle = ui().ScreenRectOf(dialog->BtnCancle->GetNode());
    EXPECT_LT(sure.x, cancle.x) << "confirm on the left";
    EXPECT_GT(CountInk(*shot, sure, shot->GetPixel(int(sure.x + 30), int(sure.Center().y))), 200);

    // The toast sits near the bottom, under the dimmed area: text still there, dimmed.
    Rect toastRect = ui().ScreenRectOf(toast->GetNode());
    EXPECT_NEAR(toastRect.Center().x, 640, 2);
    EXPECT_GT(toastRect.y, 720 * 0.7f);
    EXPECT_LT(toastRect.YMax(), 720.0f);
    Rect toastText = ui().ScreenRectOf(toast->mTVText->GetNode());
    Color32 dimmedBg = shot->GetPixel(int(toastRect.x + 6), int(toastRect.Center().y));
    EXPECT_GT(CountInk(*shot, toastText, dimmedBg), 100) << "the toast's text shows through the mask";
    // Outside the box, nothing bright but the toast.
    Rect topBand { 0, 0, 1280, box.y - 10 };
    EXPECT_LT(CountLightText(*shot, topBand), 50);
}
