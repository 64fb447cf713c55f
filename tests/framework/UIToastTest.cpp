/*
 * Sends toasts from a separate logic node and checks the text, icon, position and time of the
 * toast panel. SetUp registers the prefab before instantiating it, then runs a frame so that the
 * toast is ready before the first message. The tests step time and read two signs of the toast's
 * state: EnableBlock turns false as soon as it is told to slide out, while its height is back at
 * TOAST_Y only once the slide has finished.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/UIBlockShower.h"
#include "framework/UIToast.h"
#include "framework/Prefabs.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

class Sender : public LogicBase { };

class UIToastTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        UIToast::RegisterDefaultPrefab();
        Node* node = Prefabs::Instantiate("Prefabs/UIToast", canvasNode);
        toast = node->GetComponent<UIToast>();
        sender = Node::Create("Logic")->AddComponent<Sender>();
        RunFrames(1);
    }
    Vec2 Pos() const { return toast->GetNode()->Rect().anchoredPosition; }
    UIToast* toast = nullptr;
    Sender* sender = nullptr;
};

} // namespace

TEST_F(UIToastTest, SlidesUpWithTextAndIconAndBackAfterItsTime)
{
    ASSERT_NE(toast, nullptr);
    sender->ShowToast("存档成功", eToastIconType::TYPE_RIGHT, 2);
    EXPECT_EQ(toast->mTVText->Text(), "存档成功");
    EXPECT_EQ(toast->mIVTip->GetSprite(), toast->mSPRight);
    float width = toast->GetNode()->Rect().sizeDelta.x;
    EXPECT_GT(width, toast->mTVText->PreferredWidth()) << "the toast fits its text";
    // No frame has run since the message, so the toast is already fitted to its text but still at
    // its resting height.
    EXPECT_EQ(Pos(), (Vec2 { -width / 2, UIToast::TOAST_Y }));
    RunFor(1);
    EXPECT_EQ(Pos(), (Vec2 { -width / 2, 144 }));
    // Now 2.1 s after the message, just past the 2 s asked for.
    RunFor(1.1);
    EXPECT_FALSE(toast->mUIBlock->EnableBlock());
    RunFor(0.5);
    EXPECT_EQ(Pos().y, UIToast::TOAST_Y);
}

TEST_F(UIToastTest, IconFollowsTheTypeAndAnUnknownTypeKeepsTheLastOne)
{
    auto send = [&](int icon) {
        // Built by hand instead of through ShowToast, so that IconType can be a plain number such
        // as 7.
        auto msg = std::make_shared<MsgUIToast>();
        msg->IconType = icon;
        msg->Text = "x";
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
    };
    send(0);
    EXPECT_EQ(toast->mIVTip->GetSprite(), toast->mSPRight);
    send(1);
    EXPECT_EQ(toast->mIVTip->GetSprite(), toast->mSPWrong);
    send(7);
    // 7 matches no icon, so the sprite set by the 1 before it remains.
    EXPECT_EQ(toast->mIVTip->GetSprite(), toast->mSPWrong);
}

TEST_F(UIToastTest, TimeZeroSlidesInAndIsToldToSlideOutAtOnce)
{
    sender->ShowToast("网络异常，请稍后重试哦~", eToastIconType::TYPE_WRONG, 0);
    EXPECT_TRUE(toast->mUIBlock->EnableBlock());
    RunFrames(1);
    EXPECT_FALSE(toast->mUIBlock->EnableBlock());
    RunFor(0.5);
    EXPECT_EQ(Pos().y, UIToast::TOAST_Y);
}

TEST_F(UIToastTest, ANewToastReplacesTheTextAndRestartsTheTime)
{
    sender->ShowToast("第一条", eToastIconType::TYPE_WRONG, 2);
    RunFor(1.5);
    sender->ShowToast("第二条比较长的消息", eToastIconType::TYPE_RIGHT, 2);
    EXPECT_EQ(toast->mTVText->Text(), "第二条比较长的消息");
    // A timer left over from the first toast would run out 0.5 s into this wait and hide the
    // second one early.
    RunFor(1.5);
    EXPECT_TRUE(toast->mUIBlock->EnableBlock()) << "3 s after the first, 1.5 s after the second";
    // 2.1 s after the second toast, so its own time is over.
    RunFor(0.6);
    EXPECT_FALSE(toast->mUIBlock->EnableBlock());
}

TEST_F(UIToastTest, EmptyTextShowsOperationFailed)
{
    sender->ShowToast("");
    EXPECT_EQ(toast->mTVText->Text(), "操作失败");
    EXPECT_EQ(toast->mIVTip->GetSprite(), toast->mSPWrong);
}
