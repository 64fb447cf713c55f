// The reading screen's top menu, as built into the screen's template: its
// buttons, the clue counter (39) and the red points (40).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "reading/UIRead.h"
#include "reading/UIReadTopMenu.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

using testkit::Catcher;

// The tests build the top menu through the UIRead prefab and work on it from both ends. SetDebris
// and Point send the UI messages and run one frame, after which the tests read the counter label,
// the red points and the scale of the clue button. In the other direction a button is submitted,
// and the catcher in logic holds the TopMenuClick message that this raised. Each test starts from
// a new menu, but the steps inside a test build on one another, because the counter and the points
// keep their state between messages.
class UIReadTopMenuTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        UIRead::RegisterDefaultPrefab();
        auto* node = Prefabs::Instantiate(UIRead::PREFAB, nullptr);
        ASSERT_NE(node, nullptr);
        menu = node->GetComponent<UIRead>()->mTopMenu;
        ASSERT_NE(menu, nullptr);
        // The catcher stands in for the logic side and is set up for TopMenuClick only. It is
        // created before StartComponents(), so that call covers it as well as the menu.
        logic = engine::Node::Create("Logic")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::TopMenuClick });
        StartComponents();
    }

    void SetDebris(int curr, int all)
    {
        MsgUISetDebris msg;
        msg.CurrNum = curr;
        msg.AllNum = all;
        sender->SendMsg(msg);
        RunFrames(1);
    }
    void Point(eReadTopMenuType type, bool show, bool clearAll = false)
    {
        MsgUITopMenuPoint msg;
        msg.Type = static_cast<int>(type);
        msg.Show = show;
        msg.ClearAll = clearAll;
        sender->SendMsg(msg);
        RunFrames(1);
    }
    // RedPoint() is null for TYPE_DIALY and TYPE_SYSTEM, so this may be called only for
    // TYPE_DEBRIS, TYPE_MAP and TYPE_ATTR.
    bool PointShown(eReadTopMenuType type) const { return menu->RedPoint(type)->ActiveSelf(); }
    float DebrisScale() const { return menu->mBtnDebris->GetNode()->Rect().localScale.x; }

    UIReadTopMenu* menu = nullptr;
    Catcher<LogicBase>* logic = nullptr;
};

TEST_F(UIReadTopMenuTest, EachButtonAsksForItsScreen)
{
    for (auto type : { eReadTopMenuType::TYPE_DEBRIS, eReadTopMenuType::TYPE_DIALY, eReadTopMenuType::TYPE_MAP,
             eReadTopMenuType::TYPE_ATTR, eReadTopMenuType::TYPE_SYSTEM }) {
        // Clicks from the button before are dropped, so the size check below counts this button's
        // messages alone.
        logic->got.clear();
        menu->ButtonOf(type)->OnSubmit();
        RunFrames(1);
        auto clicks = logic->All<MsgData<eReadTopMenuType>>(ChannelLogic::TopMenuClick);
        ASSERT_EQ(clicks.size(), 1u) << static_cast<int>(type);
        EXPECT_EQ(clicks[0]->data, type);
    }
}

TEST_F(UIReadTopMenuTest, TheClueCounterKeepsAddsOrReplaces)
{
    struct Step {
        int curr, all;
        const char* label;
    };
    // The steps share one counter, so their order matters. -1 keeps a number and -2 adds one to
    // the current count: (3/10) with -2, -1 gives (4/10), and -1, 12 then changes only the total.
    // 0 is a real value and not a mark, so 0, -1 gives (0/12).
    for (auto [curr, all, label] : std::initializer_list<Step> {
             { 3, 10, "(3/10)" },
             { -1, -1, "(3/10)" },
             { -2, -1, "(4/10)" },
             { -1, 12, "(4/12)" },
             { -2, 12, "(5/12)" },
             { 0, -1, "(0/12)" },
             { 7, 7, "(7/7)" },
         }) {
        SetDebris(curr, all);
        EXPECT_EQ(menu->mTVDebris->Text(), label) << curr << " " << all;
    }
}

TEST_F(UIReadTopMenuTest, AFoundClueBouncesTheButtonAndMarksIt)
{
    SetDebris(1, 10);
    EXPECT_FALSE(PointShown(eReadTopMenuType::TYPE_DEBRIS)) << "setting the count marks nothing";
    SetDebris(-2, -1);
    EXPECT_TRUE(PointShown(eReadTopMenuType::TYPE_DEBRIS));
    RunFor(1.0);
    // The tolerance is there because a frame need not fall exactly on the peak of the bounce.
    EXPECT_NEAR(DebrisScale(), 1.2f, 0.03f);
    // A second clue during the bounce starts it again from rest.
    SetDebris(-2, -1);
    EXPECT_EQ(menu->mCurrDebris, 3);
    float largest = 0;
    for (int i = 0; i < 150; ++i) {
        RunFrames(1);
        largest = std::max(largest, DebrisScale());
    }
    // The peak stays 1.2 although the second bounce began while the button was already enlarged. A
    // bounce that took the current scale as its rest size would go past this limit.
    EXPECT_LE(largest, 1.2f + 1e-4f);
    RunFor(1);
    EXPECT_FLOAT_EQ(DebrisScale(), 1.0f);
}

TEST_F(UIReadTopMenuTest, RedPointsShowHideAndClear)
{
    for (auto type : { eReadTopMenuType::TYPE_DEBRIS, eReadTopMenuType::TYPE_MAP, eReadTopMenuType::TYPE_ATTR }) {
        Point(type, true);
        EXPECT_TRUE(PointShown(type)) << static_cast<int>(type);
        Point(type, false);
        EXPECT_FALSE(PointShown(type)) << static_cast<int>(type);
        // The point is left showing, so that ClearAll below has all three to hide.
        Point(type, true);
    }
    // Entries without a red point take the message and change nothing.
    EXPECT_EQ(menu->RedPoint(eReadTopMenuType::TYPE_DIALY), nullptr);
    EXPECT_EQ(menu->RedPoint(eReadTopMenuType::TYPE_SYSTEM), nullptr);
    Point(eReadTopMenuType::TYPE_DIALY, true);
    Point(eReadTopMenuType::TYPE_SYSTEM, true);
    EXPECT_EQ(menu->mBtnDialy->GetNode()->Find(UIReadTopMenu::RED_POINT), nullptr);

    // ClearAll ignores Type and Show.
    Point(eReadTopMenuType::TYPE_MAP, true, true);
    // The clearing message named TYPE_MAP with Show set, and still even that point is hidden.
    for (auto type : { eReadTopMenuType::TYPE_DEBRIS, eReadTopMenuType::TYPE_MAP, eReadTopMenuType::TYPE_ATTR })
        EXPECT_FALSE(PointShown(type)) << static_cast<int>(type);
}

TEST_F(UIReadTopMenuTest, TheMenuUpdateIsHeardAndIgnored)
{
    SetDebris(2, 5);
    sender->SendMsg(ChannelUI::UIUpdateReadMenu);
    RunFrames(1);
    // The text is the log line for a message whose function is not implemented, so its absence
    // shows that the menu takes this one quietly.
    EXPECT_FALSE(log.Contains("还未实现该消息功能"));
    EXPECT_EQ(menu->mTVDebris->Text(), "(2/5)");
}

} // namespace
