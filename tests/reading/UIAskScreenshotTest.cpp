// A question drawn for real over the reading screen: the panel's own
// template and built-in pictures through the software renderer. The picture
// goes to test-artifacts/reading/ for a person to look at; the checks look
// for ink where the stones, the clock and the points must show and for none
// where the unused stones would be, never at exact pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "reading/AskSelectPoint.h"
#include "reading/AskSliderHelper.h"
#include "reading/UIAsk.h"
#include "reading/UIRead.h"
#include "tests/reading/ScreenProbe.h"
#include "story/StoryEnums.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

constexpr const char* kBackground = "Read/main_interface_bg";

using namespace screenprobe;

class UIAskScreenshotTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
#ifndef DS_UI_ASSETS
        BuiltinPictures::SetAssetsFolder((std::filesystem::current_path() / "assets").string());
#endif
        ASSERT_TRUE(BuiltinPictures::Exists("Read/Ask/read_ask_stone")) << "no built-in pictures in " << BuiltinPictures::AssetsFolder();
        UIRead::mReadState = eReadingState::Normal;
        UIRead::RegisterDefaultPrefab();
        UIAsk::RegisterDefaultPrefab();
        // In the order the client stacks them: the question over the reading screen.
        Node* readNode = Prefabs::Instantiate(UIRead::PREFAB, canvasNode);
        Node* askNode = Prefabs::Instantiate(UIAsk::PREFAB, canvasNode);
        ASSERT_TRUE(readNode && askNode);
        read = readNode->GetComponent<UIRead>();
        ask = askNode->GetComponent<UIAsk>();
        ASSERT_TRUE(read && ask);
        source = Node::Create("LogicRead")->AddComponent<BackgroundSource>();
        ui().SetScreenSize(1280, 720);
        RunFrames(1);
        source->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        read->ChangeBGTexture(BuiltinPictures::GetTexture(kBackground), "bg/clock_room.png");
        RunFor(0.5);
    }
    void TearDown() override
    {
        UIRead::mReadState = eReadingState::Normal;
        PanelTest::TearDown();
    }

    std::shared_ptr<Texture> Shot(const std::string& name)
    {
        SoftwareRenderTarget target(SoftwareRenderTarget::eAttach::OnDemand);
        EXPECT_TRUE(target.Ok());
        target.Render();
        auto shot = target.Capture();
        EXPECT_TRUE(shot);
        if (shot) {
            std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "reading";
            std::filesystem::create_directories(dir);
            EXPECT_TRUE(shot->SavePNG((dir / name).string()).Ok());
        }
        return shot;
    }
    Rect ScreenRect(const Node* node) { return ui().ScreenRectOf(node); }

    UIRead* read = nullptr;
    UIAsk* ask = nullptr;
    BackgroundSource* source = nullptr;
};

} // namespace

TEST_F(UIAskScreenshotTest, AQuestionShowsItsStonesTheClockAndThePoints)
{
    auto before = Shot("ask_background.png");
    ASSERT_TRUE(before);

    auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIShowAsk);
    msg->Con.conid = 85;
    msg->Con.chapterid = 4;
    msg->Con.askCount = 3;
    msg->Con.optype = static_cast<int>(eOptionType::OPT_TYPE_ASK);
    msg->Con.optionlist = { { 851, "门闩上有细线的勒痕", 0 }, { 852, "守钟人喝醉了", 0 }, { 853, "天窗是开着的", 0 },
        { 854, "钟锤上缠着线头", 0 } };
    msg->answerList = { { 851, 0, 1 } };
    source->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    RunFor(UIAsk::OPEN_CLICK_DELAY + 0.2);
    ASSERT_TRUE(ask->mCanClick);
    auto shown = Shot("ask_question.png");
    ASSERT_TRUE(shown);

    Rect screen { 0, 0, 1280, 720 };
    Rect textPanel = ScreenRect(read->mPanelCont);
    std::vector<Rect> placed;
    auto stones = ask->Stones();
    for (int i = 0; i < UIAsk::STONE_COUNT; ++i) {
        SCOPED_TRACE(i);
        Node* node = stones[i]->GetNode();
        if (i >= 4) {
            EXPECT_FALSE(node->ActiveInHierarchy());
            // Where an unused stone would stand, nothing new is drawn.
            EXPECT_EQ(CountChanged(*before, *shown, ScreenRect(node)), 0);
            continue;
        }
        Rect r = ScreenRect(node);
        EXPECT_EQ(r.Intersect(screen), r) << "on screen";
        EXPECT_FALSE(r.Overlaps(textPanel)) << "clear of the text panel";
        for (const Rect& other : placed)
            EXPECT_FALSE(r.Overlaps(other)) << "stones do not overlap";
        placed.push_back(r);
        // A dark stone on a dark night: its brass edge and its text are what change.
        EXPECT_GT(CountChanged(*before, *shown, r), int(r.width * r.height / 8)) << "the stone is drawn";
        auto* label = node->GetComponentInChildren<Label>();
        Rect text = ScreenRect(label->GetNode());
        Color32 stoneBack = shown->GetPixel(int(r.x + r.width * 0.12f), int(r.Center().y + r.height * 0.25f));
        EXPECT_GT(CountInk(*shown, text, stoneBack), 250) << label->Text() << " stands out on its stone";
        auto hits = ui().RaycastAll(r.Center());
        ASSERT_FALSE(hits.empty());
        EXPECT_TRUE(IsUnder(hits.front()->GetNode(), node)) << "a tap on the stone reaches it";
    }

    // The clock with two digits, and three points, the first answered right.
    Rect clock = ScreenRect(ask->mIVNumBack->GetNode());
    EXPECT_GT(CountChanged(*before, *shown, clock), int(clock.width * clock.height / 3));
    Rect tens = ScreenRect(ask->mIVNumOne->GetNode());
    Rect ones = ScreenRect(ask->mIVNumTwo->GetNode());
    // The digits stand on the clock's dark face.
    const Color32 face { 15, 22, 34, 255 };
    EXPECT_GT(CountInk(*shown, tens, face), 150) << "tens digit";
    EXPECT_GT(CountInk(*shown, ones, face), 150) << "ones digit";
    ASSERT_EQ(ask->mSlideHelper->mCurrPoint.size(), 3u);
    for (AskSelectPoint* point : ask->mSlideHelper->mCurrPoint)
        EXPECT_GT(CountChanged(*before, *shown, ScreenRect(point->GetNode())), 100) << "each point is drawn";
    EXPECT_TRUE(ask->mSlideHelper->mCurrPoint[0]->mRight->ActiveInHierarchy());
    Rect hint = ScreenRect(ask->mBtnTip->GetNode());
    EXPECT_GT(CountChanged(*before, *shown, hint), int(hint.width * hint.height / 8)) << "the hint button is drawn";
    EXPECT_FALSE(hint.Overlaps(clock));
}
