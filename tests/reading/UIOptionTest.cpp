// The choice panel on a headless bus: choices are shown by message 38, the
// reader's picks are simulated on the toggles, and commits, toasts and the
// retry request are caught as they leave the panel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "framework/DwpoString.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIPictures.h"
#include "reading/OptionCountDown.h"
#include "reading/ToggleImageHelper.h"
#include "reading/UIOption.h"
#include "story/StoryEnums.h"
#include "tests/net/NetFixture.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

using testkit::Catcher;

// Option i gets the id 100 + i and the label "选项" followed by i + 1, so a tap on index 1 must
// commit 101 and shows "选项2". The tests rely on this mapping to tell ids from indexes. An optime
// of 0 gives a choice without a countdown.
JConInfo Choice(eOptionType type, int optime, int optionCount)
{
    JConInfo con;
    con.conid = 501;
    con.chapterid = 12;
    con.rootchapterid = 3;
    con.optype = static_cast<int>(type);
    con.optime = optime;
    for (int i = 0; i < optionCount; ++i)
        con.optionlist.push_back({ 100 + i, "选项" + std::to_string(i + 1), 0 });
    return con;
}

// Drives the panel through messages and reads its answers from two catchers. The catchers collect
// messages over a whole test, so tests that loop over several cases clear them before each case.
class UIOptionTest : public testkit::NetTest {
protected:
    // The prefab is registered before it is instantiated, and both catchers exist before
    // StartComponents, so the panel and its listeners start together. The ASSERT lines end only
    // this function, and they keep the later lines from using a null pointer.
    void SetUp() override
    {
        NetTest::SetUp();
        UIOption::RegisterDefaultPrefab();
        auto* node = Prefabs::Instantiate(UIOption::PREFAB, nullptr);
        ASSERT_NE(node, nullptr);
        panel = node->GetComponent<UIOption>();
        ASSERT_NE(panel, nullptr);
        commits = engine::Node::Create("Commits")->AddComponent<Catcher<LogicBase>>(std::vector<uint16_t> { ChannelLogic::CommitOption });
        toasts = engine::Node::Create("Toasts")->AddComponent<Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIShowToast });
        StartComponents();
    }

    // The pictures are handed out after the message because they belong to the option helpers that
    // the panel builds for this choice. The frame comes last. A choice that waits for a server
    // answer may build its options later, so such a test hands out the pictures again.
    void Show(const JConInfo& con)
    {
        auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIShowOption);
        msg->Con = con;
        sender->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        GiveDistinctPictures();
        RunFrames(1);
    }
    // The built-in pictures are absent on the headless backend; distinct
    // stand-ins let a test tell the looks apart.
    void GiveDistinctPictures()
    {
        // Each call makes a new sprite, so two options never share a picture. Comparing pointers
        // therefore tells both which look is shown and that it comes from the option's own set.
        auto make = [](const char* name) {
            auto sprite = std::make_shared<engine::Sprite>();
            sprite->name = name;
            return sprite;
        };
        for (auto* helper : panel->Options()) {
            helper->mBGSpriteNor = make("nor");
            helper->mBGSpriteSel = make("sel");
            helper->mBGNumberNor = make("badge0");
            helper->mBGNumberOne = make("badge1");
            helper->mBGNumberTwo = make("badge2");
            helper->mBGNumberThree = make("badge3");
            // Filling the fields does not change the badge image that is already set, so the
            // unranked badge is put on explicitly. Without this an untouched option could not be
            // compared with its mBGNumberNor.
            helper->SetNumberSprite(helper->mBGNumberNor);
        }
    }
    // After the options have become pickable.
    void ShowAndWait(const JConInfo& con)
    {
        Show(con);
        RunFor(UIOption::OPEN_CLICK_DELAY + 0.1);
    }
    void Send(uint16_t id)
    {
        sender->SendMsg(id);
        RunFrames(1);
    }
    // A tap on the option's toggle, as the event system delivers it.
    void Tap(size_t index)
    {
        // A fatal assertion in a helper returns from the helper alone. The test goes on after a
        // bad index, but the out-of-range access below is avoided.
        ASSERT_LT(index, panel->Options().size());
        panel->Options()[index]->mToggle->OnSubmit();
        RunFrames(1);
    }
    // Returns one inner vector per commit message, in the order they were sent. {{100}, {102}}
    // means two commits of one id, while {{100, 102}} means one commit of two, a difference many
    // tests here depend on.
    std::vector<std::vector<int>> Committed() const
    {
        std::vector<std::vector<int>> out;
        for (auto* m : commits->All<MsgData<std::vector<int>>>(ChannelLogic::CommitOption)) {
            EXPECT_EQ(m->Type, 0);
            out.push_back(m->data);
        }
        return out;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* m : toasts->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(m->Text);
        return out;
    }
    // Returns the raw pointer for an identity check against the helper's own sprites; ownership
    // stays with the image.
    const engine::Sprite* Badge(size_t index) const { return panel->Options()[index]->mIVCheck->GetSprite().get(); }
    const engine::Sprite* Back(size_t index) const { return panel->Options()[index]->mIVBack->GetSprite().get(); }

    UIOption* panel = nullptr;
    Catcher<LogicBase>* commits = nullptr;
    Catcher<UIShowBase>* toasts = nullptr;
};

// A single choice commits on the tap itself, without a confirm button. The tap on index 1 yields
// id 101.
TEST_F(UIOptionTest, SingleChoiceCommitsThePickedOptionOnce)
{
    ShowAndWait(Choice(eOptionType::OPT_TYPE_SINGLE, 0, 3));
    ASSERT_EQ(panel->Options().size(), 3u);
    EXPECT_TRUE(panel->ISDisplay());
    EXPECT_EQ(panel->Options()[1]->mTVCont->Text(), "选项2");
    // With an optime of 0 the countdown is hidden, and a single choice shows neither the confirm
    // button nor the rank badges of a multiple choice.
    EXPECT_FALSE(panel->mPanelCountDown->ActiveSelf());
    EXPECT_FALSE(panel->mBtnSure->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->Options()[0]->mIVCheck->GetNode()->ActiveSelf());

    Tap(1);
    EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 101 } }));
    // The panel waits for the controller to close it.
    EXPECT_TRUE(panel->ISDisplay());
    // A long wait without an answer shows that nothing, such as a leftover timer, commits a second
    // time.
    RunFor(20);
    EXPECT_EQ(Committed().size(), 1u);
}

// The first tap falls at about 0.5 seconds and is ignored: no commit, and the toggle stays off.
// After another 0.6 seconds the same tap is accepted, so the early one left nothing behind that
// would turn the second into an unpick.
TEST_F(UIOptionTest, OptionsCannotBePickedDuringTheFirstSecond)
{
    Show(Choice(eOptionType::OPT_TYPE_SINGLE, 0, 2));
    RunFor(0.5);
    Tap(0);
    EXPECT_TRUE(Committed().empty());
    EXPECT_FALSE(panel->Options()[0]->mToggle->IsOn());
    RunFor(0.6);
    Tap(0);
    EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 100 } }));
}

// Runs the confirm button with zero, one, cancelled and two picks. Tapping index 2 twice leaves no
// pick, so it has to end like the empty case and not count as two taps.
TEST_F(UIOptionTest, MultipleChoiceNeedsTwoPicksBeforeConfirm)
{
    struct Case {
        std::vector<size_t> taps;
        bool committed;
    };
    for (auto [taps, committed] : std::initializer_list<Case> {
             { {}, false },
             { { 2 }, false },
             { { 2, 2 }, false }, // picked and unpicked again
             { { 0, 2 }, true },
         }) {
        // The fixture lives through the whole loop, so messages of the previous case would
        // otherwise be counted in this one. The panel itself needs no reset, since a new choice
        // replaces the one on display.
        commits->got.clear();
        toasts->got.clear();
        ShowAndWait(Choice(eOptionType::OPT_TYPE_MULTI, 0, 3));
        EXPECT_TRUE(panel->mBtnSure->GetNode()->ActiveSelf());
        EXPECT_FALSE(panel->mPanelCountDown->ActiveSelf());
        for (size_t t : taps)
            Tap(t);
        // Checked before confirming: in a multiple choice the taps alone send nothing, even when
        // two options are picked.
        EXPECT_TRUE(Committed().empty()) << taps.size();
        panel->mBtnSure->onClick.Invoke();
        RunFrames(1);
        EXPECT_EQ(Committed().size(), committed ? 1u : 0u) << taps.size();
        // The tip and the commit exclude each other. A refused confirm sends the tip and no
        // commit; an accepted one sends a commit and no toast.
        EXPECT_EQ(Toasts(), committed ? std::vector<std::string> {} : std::vector<std::string> { DwpoString::MULTI_OPTION_LESS_SELECT_TIP })
            << taps.size();
        if (!committed) {
            auto toast = toasts->All<MsgUIToast>(ChannelUI::UIShowToast);
            // Must be fatal, because the next lines read toast[0].
            ASSERT_EQ(toast.size(), 1u);
            EXPECT_EQ(toast[0]->IconType, static_cast<int>(eToastIconType::TYPE_WRONG));
            EXPECT_EQ(toast[0]->ShowTime, 2);
        }
    }
}

// The commit follows the order of the taps, not of the list: tapping 2, 0, 3 sends {102, 100,
// 103}. The badges show the same ranks, so option 2 carries the first badge, option 0 the second
// and option 3 the third, while untouched option 1 keeps the unranked one.
TEST_F(UIOptionTest, MultipleChoiceCommitsThreePicksInOrderWithRanks)
{
    ShowAndWait(Choice(eOptionType::OPT_TYPE_MULTI, 0, 4));
    EXPECT_TRUE(panel->Options()[0]->mIVCheck->GetNode()->ActiveSelf());
    for (size_t t : { 2, 0, 3 })
        Tap(t);
    auto& o = panel->Options();
    EXPECT_EQ(Badge(2), o[2]->mBGNumberOne.get());
    EXPECT_EQ(Badge(0), o[0]->mBGNumberTwo.get());
    EXPECT_EQ(Badge(3), o[3]->mBGNumberThree.get());
    EXPECT_EQ(Badge(1), o[1]->mBGNumberNor.get());
    // The picked look consists of a background and a text colour as well as the badge; a picked
    // and an unpicked option are compared so that both sides of the switch are covered.
    EXPECT_EQ(Back(2), o[2]->mBGSpriteSel.get());
    EXPECT_EQ(Back(1), o[1]->mBGSpriteNor.get());
    EXPECT_EQ(o[2]->mTVCont->GetColor(), o[2]->mColorTextOn);
    EXPECT_EQ(o[1]->mTVCont->GetColor(), o[1]->mColorTextOff);

    panel->mBtnSure->onClick.Invoke();
    RunFrames(1);
    EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 102, 100, 103 } }));
    EXPECT_TRUE(Toasts().empty());
}

// The taps build up 100, 101, 102, and the last one takes 100 out again. The list closes the gap
// to {101, 102}, so the badges of options 1 and 2 have to be redrawn from second and third to
// first and second, although neither was tapped again.
TEST_F(UIOptionTest, UnpickingMovesTheLaterRanksUp)
{
    ShowAndWait(Choice(eOptionType::OPT_TYPE_MULTI, 0, 3));
    for (size_t t : { 0, 1, 2, 0 })
        Tap(t);
    EXPECT_EQ(panel->mSelectOptionList, (std::vector<int> { 101, 102 }));
    EXPECT_EQ(Badge(1), panel->Options()[1]->mBGNumberOne.get());
    EXPECT_EQ(Badge(2), panel->Options()[2]->mBGNumberTwo.get());
}

// When time runs out the panel picks index 0 by itself. The limit is START_DELAY plus optime,
// counted from showing, which is why this test uses Show and not ShowAndWait: the additional wait
// would shift the measured moment.
TEST_F(UIOptionTest, TimedChoicePicksTheFirstOptionAfterDelayPlusTime)
{
    struct Case {
        eOptionType type;
        int optime;
    };
    for (auto [type, optime] : std::initializer_list<Case> {
             { eOptionType::OPT_TYPE_SINGLE, 10 },
             { eOptionType::OPT_TYPE_SINGLE, 3 },
         }) {
        commits->got.clear();
        Show(Choice(type, optime, 3));
        EXPECT_TRUE(panel->mPanelCountDown->ActiveSelf());
        ASSERT_NE(panel->mCountDownHelper, nullptr);
        EXPECT_TRUE(panel->mCountDownHelper->IsRunning());
        // Brackets the deadline. With an optime of 3 the first check falls 0.2 seconds before
        // START_DELAY + 3 and expects nothing; the 0.4 seconds that follow bring the clock about
        // 0.2 seconds past it, where the commit must be there.
        RunFor(OptionCountDown::START_DELAY + optime - 0.2);
        EXPECT_TRUE(Committed().empty()) << optime;
        RunFor(0.4);
        EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 100 } })) << optime;
        // The automatic pick also turns the toggle on, so the reader sees which option was taken.
        EXPECT_TRUE(panel->Options()[0]->mToggle->IsOn());
        EXPECT_FALSE(panel->mCountDownHelper->IsRunning());
        // Waits longer than another full optime, so a countdown that restarted would show up as a
        // second commit.
        RunFor(optime + 2.0);
        EXPECT_EQ(Committed().size(), 1u) << optime;
        // Ends this choice the way the controller does, so the next case starts from a closed
        // panel.
        Send(ChannelUI::UIEndOptionSelect);
    }
}

// The tap comes after 4 seconds of a 10 second countdown. It has to stop the timer, since
// otherwise the time-out would later pick option 0 on top of the reader's option 2.
TEST_F(UIOptionTest, PickingDuringTheCountDownStopsItAndCommitsOnce)
{
    Show(Choice(eOptionType::OPT_TYPE_SINGLE, 10, 3));
    RunFor(4);
    Tap(2);
    EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 102 } }));
    EXPECT_FALSE(panel->mCountDownHelper->IsRunning());
    // Stopping early puts the pointer at the end of its full turn instead of leaving it where it
    // stood after 4 seconds.
    EXPECT_FLOAT_EQ(panel->mCountDownHelper->mIVPointer->GetNode()->Rect().localRotation, -360);
    // Carries the clock well past the original deadline; the commit count and the untouched first
    // toggle show that the time-out did not fire.
    RunFor(15);
    EXPECT_EQ(Committed().size(), 1u);
    EXPECT_FALSE(panel->Options()[0]->mToggle->IsOn());
}

// The server answers with the ids already tried, here 101, which is index 1. That option is drawn
// at half opacity and cannot be picked, while the others stay normal.
TEST_F(UIOptionTest, RetryChoiceGreysTriedOptionsAndKeepsThemUnpickable)
{
    // The reply is queued before the choice is shown, because showing a retry choice is what sends
    // the request.
    server.Reply(R"({"code":1,"msg":"","data":[101]})");
    Show(Choice(eOptionType::OPT_TYPE_RETRY, 0, 3));
    ASSERT_TRUE(RunUntilIdle());
    // The answer arrives after Show handed out its pictures, so they are given again to the
    // options the panel holds now.
    GiveDistinctPictures();
    ASSERT_EQ(server.Count(), 1u);
    auto body = server.Requests()[0].body;
    EXPECT_NE(body.find("rootchapterid=3"), std::string::npos) << body;
    // The text "rootchapterid=3" also contains "chapterid=3", but not "chapterid=12". The
    // different values keep this check from being satisfied by the root chapter's field.
    EXPECT_NE(body.find("chapterid=12"), std::string::npos) << body;
    EXPECT_NE(body.find("conid=501"), std::string::npos) << body;

    ASSERT_EQ(panel->Options().size(), 3u);
    RunFor(UIOption::OPEN_CLICK_DELAY + 0.1);
    auto& o = panel->Options();
    EXPECT_FLOAT_EQ(o[1]->mIVBack->GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(o[1]->mTVCont->GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(o[0]->mIVBack->GetColor().a, 1.0f);
    EXPECT_FALSE(o[1]->mToggle->IsInteractable());
    EXPECT_TRUE(o[0]->mToggle->IsInteractable());
    // The tap on the tried option must leave no trace: the next tap commits {100} alone, without
    // 101.
    Tap(1);
    EXPECT_TRUE(Committed().empty());
    Tap(0);
    EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 100 } }));
}

// A code of 0 is a refusal. Its message reaches the reader as a toast, and the panel falls back to
// showing the options with none marked as tried, so a failing server does not block the story.
TEST_F(UIOptionTest, RetryChoiceShowsEveryOptionWhenTheServerFails)
{
    server.Reply(R"({"code":0,"msg":"服务器维护","data":null})");
    Show(Choice(eOptionType::OPT_TYPE_RETRY, 0, 2));
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(panel->Options().size(), 2u);
    EXPECT_EQ(Toasts(), (std::vector<std::string> { "服务器维护" }));
    RunFor(UIOption::OPEN_CLICK_DELAY + 0.1);
    for (auto* helper : panel->Options())
        EXPECT_TRUE(helper->mToggle->IsInteractable());
}

// Clearing resets background, text colour, toggle and pick list together. If the toggle stayed on,
// the next tap would switch it off instead of picking. The multiple choice gets a second tap so
// that more than one mark has to go; the panel stays open.
TEST_F(UIOptionTest, ClearMarksReturnsTogglesToTheUnpickedLook)
{
    for (auto type : { eOptionType::OPT_TYPE_MULTI, eOptionType::OPT_TYPE_SINGLE }) {
        ShowAndWait(Choice(type, 0, 3));
        Tap(1);
        if (type == eOptionType::OPT_TYPE_MULTI)
            Tap(2);
        Send(ChannelUI::UIClearOptionSelect);
        auto& o = panel->Options();
        for (size_t i = 0; i < o.size(); ++i) {
            EXPECT_EQ(Back(i), o[i]->mBGSpriteNor.get()) << i;
            EXPECT_EQ(o[i]->mTVCont->GetColor(), o[i]->mColorTextOff) << i;
        }
        EXPECT_TRUE(panel->mSelectOptionList.empty());
        for (size_t i = 0; i < o.size(); ++i)
            EXPECT_FALSE(o[i]->mToggle->IsOn()) << i;
        EXPECT_TRUE(panel->ISDisplay());
    }
}

// After a refused commit one tap picks again, the same option or another,
// and the commit carries only the new pick.
TEST_F(UIOptionTest, AfterAFailedSingleCommitOneTapPicksAgain)
{
    ShowAndWait(Choice(eOptionType::OPT_TYPE_SINGLE, 0, 3));
    Tap(0);
    Send(ChannelUI::UIClearOptionSelect);
    Tap(0);
    Send(ChannelUI::UIClearOptionSelect);
    Tap(2);
    // The third entry is the telling one: it holds 102 alone, so the refused 100 was dropped from
    // the pick list. The second shows that picking the same option again takes one tap, not two.
    EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 100 }, { 100 }, { 102 } }));
}

// Ending empties the option list within a frame, while the panel may take up to half a second to
// disappear. A message with Show set to false hides it without that delay.
TEST_F(UIOptionTest, EndHidesAndClearsAndHiddenShowHidesAtOnce)
{
    ShowAndWait(Choice(eOptionType::OPT_TYPE_MULTI, 0, 3));
    Tap(0);
    Send(ChannelUI::UIEndOptionSelect);
    EXPECT_TRUE(panel->Options().empty());
    EXPECT_TRUE(panel->mSelectOptionList.empty());
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());
    // Gives destroyed option nodes one more frame to leave their parent before the children are
    // counted.
    RunFrames(1);
    EXPECT_EQ(panel->mPanelOption->ChildCount(), 0u);

    ShowAndWait(Choice(eOptionType::OPT_TYPE_SINGLE, 0, 2));
    EXPECT_TRUE(panel->ISDisplay());
    auto hide = std::make_shared<MsgUIOption>(ChannelUI::UIShowOption);
    hide->Show = false;
    sender->SendMsg(std::static_pointer_cast<MsgBase>(hide));
    // No frame runs between the message and this check, so the hiding has to happen while the
    // message is handled.
    EXPECT_FALSE(panel->ISDisplay());
}

// A 5 second choice is replaced after 2 seconds by one without a limit. The 10 seconds at the end
// pass the old deadline, so a surviving timer would commit for a choice that is no longer shown.
TEST_F(UIOptionTest, ANewChoiceReplacesTheOldOneAndItsCountDown)
{
    Show(Choice(eOptionType::OPT_TYPE_SINGLE, 5, 3));
    RunFor(2);
    ShowAndWait(Choice(eOptionType::OPT_TYPE_MULTI, 0, 2));
    EXPECT_EQ(panel->Options().size(), 2u);
    EXPECT_FALSE(panel->mCountDownHelper->IsRunning());
    RunFor(10);
    EXPECT_TRUE(Committed().empty());
}

} // namespace

// Until the controller answers, a sent choice takes no further pick: a
// second tap (on either option) must not add its id to the commit.
TEST_F(UIOptionTest, AChoiceTappedTwiceBeforeTheAnswerIsSentOnce)
{
    for (auto type : { eOptionType::OPT_TYPE_SINGLE, eOptionType::OPT_TYPE_PARTNER }) {
        commits->got.clear();
        ShowAndWait(Choice(type, 0, 2));
        // Index 1 is sent as 101. The tap on 0 comes from the other option and the second tap on 1
        // from the sent one; neither may change the commit or send another.
        Tap(1);
        Tap(0);
        Tap(1);
        EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 101 } })) << static_cast<int>(type);
        EXPECT_FALSE(panel->Options()[0]->mToggle->IsOn()) << "the refused pick does not look picked";
        // A refused commit clears the marks: the reader picks again, one id.
        Send(ChannelUI::UIClearOptionSelect);
        Tap(0);
        // The catcher still holds the first commit, so the list grows to two entries, and the
        // second carries 100 alone.
        EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 101 }, { 100 } })) << static_cast<int>(type);
    }
    commits->got.clear();
    ShowAndWait(Choice(eOptionType::OPT_TYPE_MULTI, 0, 3));
    Tap(0);
    Tap(2);
    // Both clicks happen before a frame runs, so the second finds the first commit still
    // unanswered and has to be ignored.
    panel->mBtnSure->onClick.Invoke();
    panel->mBtnSure->onClick.Invoke();
    RunFrames(1);
    EXPECT_EQ(Committed(), (std::vector<std::vector<int>> { { 100, 102 } })) << "confirmed once";
}
