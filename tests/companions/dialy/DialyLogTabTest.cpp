// The log tab: the log rebuilt on a worker from the server's read data and
// the chapter files, shown on the virtual list, earlier chapters added by a
// drag to the top, and a panel hidden or dragged while a rebuild runs.
#include <gtest/gtest.h>

#include "companions/dialy/ItemLogHelper.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VirtualList.h"
#include "framework/LogicBaseThread.h"
#include "story/StoryEnums.h"
#include "tests/companions/dialy/DialyFixture.h"

using namespace dialytest;
using engine::Node;

namespace {

// The lead's role id: SetUp stores it in NovelInfo, the odd lines of chapter 1 are spoken under
// it, and OpenLog sends the reader's chosen name for it.
constexpr int kLead = 1;

JConInfo Line(int conid, int type = 0, int roleid = 0, std::string name = "")
{
    JConInfo c;
    c.conid = conid;
    c.type = type;
    c.cont = "第" + std::to_string(conid) + "句{split}续";
    c.roledata.say.roleid = roleid;
    c.roledata.say.name = std::move(name);
    return c;
}

class DialyLogTabTest : public DialyTest {
protected:
    void SetUp() override
    {
        DialyTest::SetUp();
        centerNode->AddComponent<LogicBaseThread>();
        auto& config = GlobalGameConfig::Instance();
        config.mConfigData.NovelInfo.emplace().leadrole.roleid = kLead;
        // Chapter 1: 40 lines, a choice at 105; chapter 2 follows it with 20 lines.
        std::vector<JConInfo> first, second;
        // Odd ids are speech of the lead (type 1), even ids narration (type 0) without a role.
        for (int i = 101; i <= 140; ++i)
            first.push_back(Line(i, i % 2, i % 2 ? kLead : 0));
        first[4].optype = 1;
        first[4].optionlist.emplace_back();
        for (int i = 201; i <= 220; ++i)
            second.push_back(Line(i, 1, 7, "沈青禾"));
        AddChapter(1, 0, first);
        AddChapter(2, 1, second);
        // The reply has type 201 but neither a role id nor a name, which is the case the rebuild
        // turns into narration.
        JConInfo reply = Line(901, 201);
        config.mResData.replies.push_back(reply);
        JUserReadData data;
        data.checkoption = { { 105, 0, { 901 } } };
        Script(50525, { Ok(engine::json::Write(data)) });
    }
    // Registers a chapter in both places the rebuild needs: its lines as a file in the loader and
    // its record in the global data, joined by confile. A pre of 0 means that no chapter comes
    // before it.
    void AddChapter(int id, int pre, const std::vector<JConInfo>& nodes)
    {
        JChapterinfo c;
        c.chapterid = id;
        c.prechapterid = pre;
        c.confile = "chapters/" + std::to_string(id) + ".json";
        loader->files[c.confile] = engine::json::Write(nodes);
        GlobalGameConfig::Instance().mResData.chapter.push_back(c);
    }
    // The result of the lookup is dereferenced unchecked, so only ids given to AddChapter may be
    // asked for.
    JChapterinfo Chapter(int id) { return *GlobalGameConfig::Instance().mResData.GetChapterMapByID(id); }
    void OpenLog(int chapter = 2, int conid = 210)
    {
        MsgLogicDialy msg;
        msg.CurrChapterInfo = Chapter(chapter);
        msg.ConID = conid;
        msg.PConID = -1;
        msg.RoleNameList = { { kLead, "炽念" } };
        sender->SendMsg(msg);
    }
    // Waits for the count and for the end of the work together, as the count alone may still be
    // that of an earlier log. It accepts more lines than asked for, so tests that need an exact
    // number check it afterwards.
    bool UntilLog(int count) { return RunUntilDone([&] { return logic->GetLogCount() >= count && !logic->IsLogBusy(); }, 20); }
    std::vector<int> LogIds() const
    {
        std::vector<int> out;
        for (int i = 0; i < logic->GetLogCount(); ++i)
            out.push_back(logic->GetLogInfo(i)->conid);
        return out;
    }
};

} // namespace

TEST_F(DialyLogTabTest, TheLogIsRebuiltBehindTheLoadingIndicatorAndShownAtItsEnd)
{
    OpenLog();
    EXPECT_TRUE(panel->mPanelLog->ActiveSelf());
    EXPECT_FALSE(panel->mPanelDialy->ActiveSelf());
    // Has to be caught before UntilLog, because the indicator is gone once the rebuild is done.
    ASSERT_TRUE(RunUntilDone([&] { return logic->IsLogBusy() && logic->mUILoading; }, 10)) << "loading while it works";
    ASSERT_TRUE(UntilLog(10));
    EXPECT_EQ(LogIds(), (std::vector<int> { 201, 202, 203, 204, 205, 206, 207, 208, 209, 210 }));
    EXPECT_EQ(logic->mUILoading, nullptr);
    EXPECT_EQ(Requests(50525), 1);
    // Gives the list frames to lay out its items and scroll before the visible range is read.
    RunFrames(2);
    auto [first, last] = panel->mLogList->VisibleRange();
    EXPECT_EQ(last, 9) << "the list shows the last line";
    Node* item = panel->mLogList->ItemAt(9);
    ASSERT_NE(item, nullptr);
    auto* helper = item->GetComponent<ItemLogHelper>();
    EXPECT_TRUE(helper->mPanelRoleText->ActiveSelf());
    EXPECT_EQ(helper->mTVRoleName->Text(), "沈青禾");
    EXPECT_EQ(helper->mTVRoleText->Text(), "第210句续") << "page breaks are removed";

    // A second switch of the tab starts nothing.
    panel->SelectTab(false);
    RunFrames(2);
    EXPECT_EQ(Requests(50525), 1);
    EXPECT_EQ(logic->RunningWorkers(), 0u);
}

TEST_F(DialyLogTabTest, DraggingToTheTopAddsTheChapterBeforeAndScrollsToTheSeam)
{
    OpenLog();
    ASSERT_TRUE(UntilLog(10));
    RunFrames(2);
    // Not at the top: nothing.
    panel->OnLogDragEndAtTop();
    RunFrames(2);
    EXPECT_FALSE(logic->IsLogBusy());
    // A normalized position of 1 is the top of the content.
    panel->mScrollView->SetVerticalNormalizedPosition(1);
    RunFrames(1);
    panel->OnLogDragEndAtTop();
    // 51 is the 10 lines already there, the 40 of chapter 1 and the one reply.
    ASSERT_TRUE(UntilLog(51));
    // Chapter 1: 40 lines and the reply of its choice.
    EXPECT_EQ(logic->GetLogCount(), 51);
    EXPECT_EQ(logic->GetLogInfo(5)->conid, 901);
    EXPECT_EQ(logic->GetLogInfo(5)->type, 0) << "a reply without role data is narration";
    RunFrames(2);
    // The 41 lines added and three more scrolled past: line 44 heads the view.
    EXPECT_NEAR(panel->mContentLog->Rect().anchoredPosition.y, panel->mLogList->ItemOffset(41 + 3), panel->mLogList->padding.top + 1);
    ASSERT_TRUE(logic->mCurrLogChapter);
    // The next drag starts from this chapter. Chapter 1 has none before it, so that drag can only
    // report that there is nothing more.
    EXPECT_EQ(logic->mCurrLogChapter->chapterid, 1);

    // Emptied so that the message looked for below can only come from the second drag.
    log.Clear();
    panel->mScrollView->SetVerticalNormalizedPosition(1);
    RunFrames(1);
    panel->OnLogDragEndAtTop();
    RunFrames(2);
    EXPECT_TRUE(log.Contains("上拉没有更多内容咯"));
    EXPECT_EQ(logic->GetLogCount(), 51);
}

TEST_F(DialyLogTabTest, ADragWhileARebuildRunsStartsNoSecondWorker)
{
    // With hold set the loader keeps back the files it is asked for. Once one is held, the worker
    // is known to be in the middle of its rebuild.
    loader->hold = true;
    OpenLog();
    ASSERT_TRUE(RunUntilDone([&] { return !loader->held.empty(); }, 10));
    // With a current chapter set, a missing one can't be the reason why the two calls below start
    // nothing.
    logic->mCurrLogChapter = Chapter(2); // as a finished rebuild would leave it
    logic->LoadPreChapter();
    logic->LoadPreChapter();
    EXPECT_EQ(logic->RunningWorkers(), 1u);
    // Switched off before the release, so that files asked for later are not held back as well.
    loader->hold = false;
    loader->Release();
    ASSERT_TRUE(UntilLog(10));
    // Ten lines and not 51: neither of the two calls was kept and run after the rebuild.
    EXPECT_EQ(logic->GetLogCount(), 10);
}

TEST_F(DialyLogTabTest, HidingDuringARebuildDropsItsResult)
{
    loader->hold = true;
    OpenLog();
    ASSERT_TRUE(RunUntilDone([&] { return !loader->held.empty(); }, 10));
    // The number stands for one opening of the panel. Hiding has to change it, so that a worker
    // begun under the old number can be told from a current one.
    const int opening = logic->Opening();
    panel->Hide();
    EXPECT_NE(logic->Opening(), opening);
    // Opened again at once: the first rebuild gives up, the second one counts.
    loader->hold = false;
    // The second opening is under way before the first worker gets its file, so the old result
    // arrives while a new one is wanted.
    OpenLog(2, 205);
    loader->Release();
    ASSERT_TRUE(UntilLog(5));
    // UntilLog may return while the first worker still runs. Waiting for both to end, and a few
    // frames more, gives a late result the chance to do its damage before the lines are compared.
    ASSERT_TRUE(RunUntilDone([&] { return logic->RunningWorkers() == 0; }, 10));
    RunFrames(5);
    // Five lines belong to the second opening, which ends at 205. Ten would mean that the first
    // result got through.
    EXPECT_EQ(LogIds(), (std::vector<int> { 201, 202, 203, 204, 205 }));
    EXPECT_EQ(logic->mUILoading, nullptr);

    // Fast hiding and opening, many times over.
    for (int i = 0; i < 10; ++i) {
        // The last line goes round from 203 to 207 and the pause from 0 to 2 frames, so hiding
        // strikes at different stages of a rebuild, even before a single frame has run.
        panel->Hide();
        OpenLog(2, 203 + i % 5);
        RunFrames(i % 3);
    }
    ASSERT_TRUE(UntilLog(1));
    ASSERT_TRUE(RunUntilDone([&] { return logic->RunningWorkers() == 0; }, 10));
    RunFrames(3);
    // Only the last opening may count: for i = 9 it ends at 203 + 4 = 207, which makes 7 lines.
    EXPECT_EQ(logic->GetLogCount(), 203 + 9 % 5 - 200);
}

TEST_F(DialyLogTabTest, AChapterFileThatNeverComesIsGivenUpOn)
{
    // A short limit keeps the test quick. The held file is never released, so the worker can only
    // end by giving up.
    logic->mContentTimeout = 0.3;
    loader->hold = true;
    OpenLog();
    ASSERT_TRUE(RunUntilDone([&] { return log.Contains("日志获取章节内容失败"); }, 20));
    ASSERT_TRUE(RunUntilDone([&] { return !logic->IsLogBusy(); }, 10));
    EXPECT_EQ(logic->GetLogCount(), 0);
    EXPECT_EQ(logic->mUILoading, nullptr);
}

TEST_F(DialyLogTabTest, AFailedReadDataAnswerToastsAndLeavesTheLogEmpty)
{
    // Takes the place of the good answer that SetUp scripted for the same command.
    Script(50525, { Fail("阅读数据获取失败") });
    OpenLog();
    ASSERT_TRUE(RunUntilDone([&] { return !Toasts().empty(); }, 10));
    EXPECT_EQ(Toasts().back(), "阅读数据获取失败");
    EXPECT_EQ(logic->GetLogCount(), 0);
    EXPECT_FALSE(logic->IsLogBusy());
}

TEST_F(DialyLogTabTest, LogItemsByKind)
{
    // One item serves all the cases in turn, so each case also shows that the panels of the kind
    // before it are hidden again.
    auto* item = ItemLogHelper::Create(canvasNode);
    auto lead = [] { return std::string("炽念"); };
    struct Case {
        int type;
        std::string cont;
        bool role, aside, pic;
    };
    // Narration with empty text is hidden altogether, and 150 stands for a kind the log has no
    // panel for.
    for (auto [type, cont, role, aside, pic] : std::initializer_list<Case> {
             { 0, "雨下了。", false, true, false },
             { 0, "", false, false, false },
             { 21, "推理。", false, true, false },
             { 1, "你来了。", true, false, false },
             { 200, "是我。", true, false, false },
             { 201, "好。", true, false, false },
             { 2, "pic/a.png", false, false, true },
             { 10, "prop/b.png", false, false, true },
             { 150, "任务", false, false, false },
         }) {
        JConInfo con = Line(1, type, kLead);
        con.cont = cont;
        item->SetLogInfo(con, [](const JConInfo&) { }, lead);
        EXPECT_EQ(item->mPanelRoleText->ActiveSelf(), role) << type;
        EXPECT_EQ(item->mPanelAside->ActiveSelf(), aside) << type << cont;
        // The picture sits in a container, and it is the container that is switched on and off.
        EXPECT_EQ(item->mPanelPic->GetNode()->Parent()->ActiveSelf(), pic) << type;
        if (role) {
            EXPECT_EQ(item->mTVRoleName->Text(), "炽念") << "the lead takes the reader's name";
        }
        // An item without a visible panel must take no height, or the list would show a gap for
        // it.
        if (!role && !aside && !pic)
            EXPECT_EQ(item->GetHeight(type), 0) << type;
        else
            EXPECT_GT(item->GetHeight(type), 0) << type;
    }

    // In the list: a kind the log does not show takes the spacing only; a picture opens.
    logic->mConList = { Line(1, 150), Line(2, 2) };
    logic->mConList[1].cont = "pic/a.png";
    EXPECT_FLOAT_EQ(panel->LogItemSize(0).y, 30);
    EXPECT_FLOAT_EQ(panel->LogItemSize(0).x, 1200);
    // Index 5 is past the two lines: the size is zero and a message is logged, instead of a read
    // outside the list.
    EXPECT_FLOAT_EQ(panel->LogItemSize(5).y, 0);
    EXPECT_TRUE(log.Contains("内容item为空"));
    panel->Display();
    panel->SelectTab(false);
    panel->UpdateLogView(1);
    RunFrames(2);
    Node* picItem = panel->mLogList->ItemAt(1);
    ASSERT_NE(picItem, nullptr);
    // The click has to pass on the path held in the line's own text, exactly once.
    picItem->GetComponent<ItemLogHelper>()->mPanelPic->onClick.Invoke();
    RunFrames(1);
    auto photos = ui->All<MsgData<std::string>>(ChannelUI::UIShowPropPhoto);
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0]->data, "pic/a.png");
}
