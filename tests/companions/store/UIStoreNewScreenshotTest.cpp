// The slot list drawn for real (software renderer, built-in pictures): three
// saved slots with their three kinds of preview and one empty slot. The
// picture goes to test-artifacts/companions/ for a person to look at; the
// checks look for ink where titles, times and previews must show, never at
// exact pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/UITitleBase.h"
#include "tests/companions/store/StoreFixture.h"
#include "tests/reading/ScreenProbe.h"

using namespace storetest;
using namespace screenprobe;

TEST_F(StoreTest, ScreenshotOfTheSlotListWithThreeSlotsAndOneEmpty)
{
    ASSERT_TRUE(engine::BuiltinPictures::Exists("Common/panel_frame")) << "no built-in pictures";
    Script(50250, { List({ Slot(1, 31, "雨夜来客", "black", "雨下得很大。"), Slot(2, 32, "钟楼之下", "white", "{big}钟声{/big}响了三下。"),
        Slot(3, 33, "书房的灯", "bg/study.png", "窗外的灯一盏一盏地灭了。"), Slot(4, 0) }) });
    Open(eStoreType::TYPE_READ_STORE);
    RunFor(0.7); // the panel's fade and the picture's
    auto& ui = engine::UISystem::Instance();
    ui.UpdateLayout();

    engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
    ASSERT_TRUE(target.Ok());
    target.Render();
    auto shot = target.Capture();
    ASSERT_TRUE(shot);
    std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "companions";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(shot->SavePNG((dir / "store_list.png").string()).Ok());

    const engine::Rect screen { 0, 0, 1920, 1080 };
    const engine::Color32 page = shot->GetPixel(20, 1060);
    engine::Rect titleBar = ui.ScreenRectOf(panel->mTitle->mIVTitle->GetNode());
    EXPECT_GT(CountInk(*shot, titleBar, page), 200) << "the title picture";

    std::vector<engine::Rect> placed;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        StoreItemHelper* item = panel->ItemAt(i);
        ASSERT_NE(item, nullptr);
        engine::Rect r = ui.ScreenRectOf(item->GetNode());
        EXPECT_EQ(r.Intersect(screen), r) << "all four fit on the screen";
        EXPECT_GE(r.y, titleBar.YMax() - 1) << "below the title bar";
        for (auto& other : placed)
            EXPECT_FALSE(r.Overlaps(other));
        placed.push_back(r);
        const engine::Color32 frame = shot->GetPixel(int(r.x + r.width * 0.3f), int(r.y + r.height * 0.5f));
        if (i == 3) {
            engine::Rect note = ui.ScreenRectOf(item->mNoRecord);
            EXPECT_GT(CountInk(*shot, note, frame), 100) << "暂无存档";
            EXPECT_FALSE(item->mPanel->ActiveSelf());
            continue;
        }
        EXPECT_GT(CountInk(*shot, ui.ScreenRectOf(item->mTVTitle->GetNode()), frame), 150) << item->mTVTitle->Text();
        EXPECT_GT(CountInk(*shot, ui.ScreenRectOf(item->mTVTime->GetNode()), frame), 60) << item->mTVTime->Text();
    }
    // The three kinds of preview: black and white insets, and the picture.
    auto middle = [&](engine::Node* n) {
        engine::Rect r = ui.ScreenRectOf(n);
        return shot->GetPixel(int(r.x + 8), int(r.y + 8));
    };
    engine::Color32 black = middle(panel->ItemAt(0)->mIVInset->GetNode());
    engine::Color32 white = middle(panel->ItemAt(1)->mIVInset->GetNode());
    engine::Color32 picture = middle(panel->ItemAt(2)->mRIScene->GetNode());
    EXPECT_LT(black.r + black.g + black.b, 60);
    EXPECT_GT(white.r + white.g + white.b, 700);
    EXPECT_GT(picture.r, picture.b + 40) << "the brown test picture";
    engine::Rect whiteLine = ui.ScreenRectOf(panel->ItemAt(1)->mTVInset->GetNode());
    EXPECT_GT(CountInk(*shot, whiteLine, white), 100) << "the line in black on white";
}
