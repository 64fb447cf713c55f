// The reading screen on a headless bus: nodes arrive as message 14, the
// reader's taps and keys are simulated on the tap area and the event system,
// and what the screen sends to the controller and the choice panel is caught.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/media/Sprite.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UISystem.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "reading/TypewriterText.h"
#include "reading/UIRead.h"
#include "reading/UIReadChapterSplash.h"
#include "startup/GlobalGameConfig.h"
#include "story/StoryEnums.h"
#include "tests/net/NetFixture.h"
#include "tests/reading/ReadViewNodes.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

using testkit::Catcher;
using readview::Line;
using readview::TypingSeconds;

// The fixture holds the real panel between two catchers, one for messages meant for the controller
// and one for those meant for the menu and choice panels. A test drives the panel through sender,
// Tap or Key, then counts what the catchers hold.
class UIReadTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The reading state is static, so it outlives a panel; a test that ended in Auto or Fast
        // would otherwise set the pace of the next one.
        UIRead::mReadState = eReadingState::Normal;
        UIRead::RegisterDefaultPrefab();
        auto* node = Prefabs::Instantiate(UIRead::PREFAB, nullptr);
        ASSERT_NE(node, nullptr);
        panel = node->GetComponent<UIRead>();
        ASSERT_NE(panel, nullptr);
        // The id list is what this catcher listens for. A test that looks for another channel has
        // to add it here first, or its count stays at zero.
        logic = engine::Node::Create("Logic")->AddComponent<Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::NextContent, ChannelLogic::GetBGTexture });
        ui = engine::Node::Create("UI")->AddComponent<Catcher<UIShowBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowOption, ChannelUI::UIShowAsk, ChannelUI::UIUpdateReadMenu });
        // Components are started before the show message goes out, so that the panel and both
        // catchers are in place when it is sent.
        StartComponents();
        sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        RunFrames(1);
    }
    void TearDown() override
    {
        UIRead::mReadState = eReadingState::Normal;
        NetTest::TearDown();
    }

    void Show(const JConInfo& con, std::function<void()> playRes = nullptr)
    {
        // The callback travels with the node, and the single frame after it lets the screen take
        // the node in, so callers may check its state at once.
        readview::SendNode(*sender, con, std::move(playRes));
        RunFrames(1);
    }
    // A tap on the text area, as the event system delivers it.
    void Tap()
    {
        panel->mBtnNext->OnSubmit();
        RunFrames(1);
    }
    void Key(engine::eKey key)
    {
        engine::EventSystem::Instance().InjectKey(key);
        RunFrames(1);
    }
    // Counts since the last logic->got.clear(), not since the last tap. Tests that loop over cases
    // clear the catcher at the start of each one for that reason.
    int Nexts() const { return static_cast<int>(logic->All<MsgBase>(ChannelLogic::NextContent).size()); }
    std::vector<MsgUIOption*> Options() const { return ui->All<MsgUIOption>(ChannelUI::UIShowOption); }

    UIRead* panel = nullptr;
    Catcher<LogicBase>* logic = nullptr;
    Catcher<UIShowBase>* ui = nullptr;
};

TEST_F(UIReadTest, ShowingTheScreenDisplaysItAndAsksForTheMenu)
{
    EXPECT_TRUE(panel->IsDisplayed());
    EXPECT_EQ(ui->All<MsgBase>(ChannelUI::UIUpdateReadMenu).size(), 1u);
}

TEST_F(UIReadTest, ANodeIsTypedAtFiftyMillisecondsPerCharacter)
{
    bool played = false;
    // Show runs one frame, so the callback is expected as the node arrives, not when its text has
    // been typed.
    Show(Line(1, 20), [&] { played = true; });
    EXPECT_TRUE(played);
    EXPECT_EQ(panel->mCurrConText, Line(1, 20).ShowText);
    // The end of typing is bracketed: still running 0.1 s before the computed time, finished 0.1 s
    // after it.
    RunFor(TypingSeconds(20) - 0.1);
    EXPECT_TRUE(panel->ISRunningText());
    RunFor(0.2);
    EXPECT_FALSE(panel->ISRunningText());
    EXPECT_TRUE(panel->mIVNext->GetNode()->ActiveSelf());
    // In normal reading the end of the text only brings up the arrow; asking for the next node is
    // left to the reader.
    EXPECT_EQ(Nexts(), 0);
}

TEST_F(UIReadTest, ATapCompletesTypingThenAdvances)
{
    Show(Line(1, 40));
    ASSERT_TRUE(panel->ISRunningText());
    Tap();
    EXPECT_FALSE(panel->ISRunningText());
    EXPECT_EQ(Nexts(), 0) << "the first tap only finishes the text";
    // Waits out the guard against double taps; without this pause the second tap would be dropped
    // and no request sent.
    RunFor(0.3);
    Tap();
    EXPECT_EQ(Nexts(), 1);
}

TEST_F(UIReadTest, TapsCloserThanTheGuardAreOne)
{
    struct Case { double gap; int nexts; };
    // The guard lies somewhere above 0.1 s and no higher than 0.3 s: gaps of 0.05 and 0.1 lose the
    // second tap, 0.3 and 1.0 keep it. Tap itself runs a frame, so the real gap is slightly longer
    // than the number.
    for (auto [gap, nexts] : std::initializer_list<Case> { { 0.05, 1 }, { 0.1, 1 }, { 0.3, 2 }, { 1.0, 2 } }) {
        logic->got.clear();
        // Lets the guard from the previous case lapse, otherwise the first tap here could be
        // swallowed and the count would be one short.
        RunFor(1.0);
        Tap();
        RunFor(gap);
        Tap();
        EXPECT_EQ(Nexts(), nexts) << "gap " << gap;
    }
}

TEST_F(UIReadTest, ATapOnRunningTextIsNeverGuarded)
{
    // No text is running yet, so this tap asks for the next node at once and starts the guard that
    // the following taps fall into.
    Tap();
    ASSERT_EQ(Nexts(), 1);
    // The next node starts typing at once; a quick second tap must still finish it.
    Show(Line(2, 40));
    ASSERT_TRUE(panel->ISRunningText());
    Tap();
    EXPECT_FALSE(panel->ISRunningText());
    // The tap that finished the text counts, so an immediate third one is ignored.
    Tap();
    EXPECT_EQ(Nexts(), 1);
}

TEST_F(UIReadTest, AutoReadingAdvancesAfterALengthDependentDelay)
{
    struct Case { int length; double delay; };
    // The delay is 0.7 s for each started ten, by integer division: length / 10 + 1. So 25 gives 3
    // * 0.7 = 2.1, 9 gives 0.7, 10 already gives 2 * 0.7 = 1.4, and 31 gives 4 * 0.7 = 2.8. An
    // empty line still waits 0.7 s.
    for (auto [length, delay] : std::initializer_list<Case> { { 25, 2.1 }, { 9, 0.7 }, { 10, 1.4 }, { 0, 0.7 }, { 31, 2.8 } }) {
        UIRead::mReadState = eReadingState::Normal;
        panel->ChangeReadState(eReadingState::Auto);
        // Cleared after the switch to Auto, so that a request caused by the switch itself is not
        // taken for the node's own advance.
        logic->got.clear();
        Show(Line(100 + length, length));
        RunFor(TypingSeconds(length) + delay - 0.1);
        EXPECT_EQ(Nexts(), 0) << length;
        RunFor(0.2);
        EXPECT_EQ(Nexts(), 1) << length;
        // Five seconds is longer than the longest delay in the table, so a timer that fired again
        // would be seen here.
        RunFor(5);
        EXPECT_EQ(Nexts(), 1) << length << ": one node, one advance";
    }
}

// Nodes with nothing to show wait for a tap in normal reading, but taps are
// off while reading by itself, so there they go on alone.
TEST_F(UIReadTest, NodesWithNothingToShowGoOnAloneOnlyWhenReadingByItself)
{
    struct Case { eReadingState state; double after; int nexts; };
    // The two Auto rows bracket the 0.7 s that an empty line waits: nothing at 0.6, one request at
    // 0.8. Fast gets no extra time at all, so its request has to come within the frame that Show
    // runs.
    for (auto [state, after, nexts] : std::initializer_list<Case> {
             { eReadingState::Normal, 5, 0 }, { eReadingState::Auto, 0.6, 0 }, { eReadingState::Auto, 0.8, 1 }, { eReadingState::Fast, 0, 1 } }) {
        for (auto type : { eConType::UnlockCharacter105, eConType::SceneTrack140 }) {
            // Written directly instead of through ChangeReadState, so the case starts in its state
            // without the effects of switching.
            UIRead::mReadState = state;
            logic->got.clear();
            Show(Line(7, 0, type));
            RunFor(after);
            EXPECT_EQ(Nexts(), nexts) << static_cast<int>(state) << " " << static_cast<int>(type) << " after " << after;
            // Drains what is still pending. The 0.6 s case stops just short of its advance, which
            // would otherwise land in the next case after its clear.
            RunFor(2);
        }
    }
}

TEST_F(UIReadTest, AutoReadingWaitsForTheVoiceAndIgnoresTaps)
{
    panel->ChangeReadState(eReadingState::Auto);
    logic->got.clear();
    auto con = Line(1, 10);
    con.voices = { "v1.ogg" };
    Show(con);
    Tap();
    EXPECT_TRUE(panel->ISRunningText()) << "taps do nothing while reading by itself";
    // Without a voice this line would have gone on 1.4 s after typing, so ten quiet seconds show
    // that the voice is what holds it.
    RunFor(10);
    EXPECT_EQ(Nexts(), 0);
    // Plays the part of the voice ending. The text is long finished, so the request is sent within
    // the call, with no frame run in between.
    panel->AutoNextCont();
    EXPECT_EQ(Nexts(), 1);
}

// A voice that ends (or turns out missing) while its line is still typed
// leaves the line to read on like one without a voice.
TEST_F(UIReadTest, AVoiceEndedBeforeItsTextWaitsForTheText)
{
    panel->ChangeReadState(eReadingState::Auto);
    logic->got.clear();
    auto con = Line(1, 10);
    con.voices = { "v1.ogg" };
    // The callback runs while the node is being taken in, so the voice is reported as ended when
    // typing has hardly begun.
    Show(con, [this] { panel->AutoNextCont(); });
    EXPECT_TRUE(panel->ISRunningText());
    EXPECT_EQ(Nexts(), 0) << "not while the line is typed";
    RunFor(TypingSeconds(10) + 0.05);
    ASSERT_FALSE(panel->ISRunningText());
    // The usual delay counts from the end of the text, not of the voice: (10 / 10 + 1) = 2 units
    // of 0.7 s, or 1.4 s. With the 0.05 s already spent, this check falls at about 1.35 s and the
    // next at about 1.55 s.
    RunFor((10 / 10 + 1) * UIRead::AUTO_SECONDS_PER_TEN_CHARS - 0.1);
    EXPECT_EQ(Nexts(), 0);
    RunFor(0.2);
    EXPECT_EQ(Nexts(), 1);
}

TEST_F(UIReadTest, SwitchingToAutoOrFastFinishesTheTypedText)
{
    for (auto state : { eReadingState::Auto, eReadingState::Fast }) {
        // The previous round left the panel reading by itself; the line has to start in normal
        // reading for the switch to have something to finish.
        UIRead::mReadState = eReadingState::Normal;
        Show(Line(1, 40));
        ASSERT_TRUE(panel->ISRunningText());
        panel->ChangeReadState(state);
        EXPECT_FALSE(panel->ISRunningText()) << static_cast<int>(state);
    }
}

TEST_F(UIReadTest, TheButtonsToggleTheirStates)
{
    struct Case { eReadingState from; bool fast; eReadingState to; };
    // Either button leads back to Normal from both Auto and Fast. Pressing fast during Auto
    // therefore does not go to Fast directly; that takes a second press.
    for (auto [from, fast, to] : std::initializer_list<Case> {
             { eReadingState::Normal, true, eReadingState::Fast },
             { eReadingState::Fast, true, eReadingState::Normal },
             { eReadingState::Auto, true, eReadingState::Normal },
             { eReadingState::Normal, false, eReadingState::Auto },
             { eReadingState::Auto, false, eReadingState::Normal },
             { eReadingState::Fast, false, eReadingState::Normal },
         }) {
        UIRead::mReadState = from;
        (fast ? panel->mBtnFast : panel->mBtnAuto)->OnSubmit();
        RunFrames(1);
        EXPECT_EQ(panel->ReadState(), to) << static_cast<int>(from) << (fast ? " fast" : " auto");
    }
}

TEST_F(UIReadTest, TheStateMessageChangesTheReadingState)
{
    MsgUIState msg;
    msg.State = static_cast<int>(eReadingState::Fast);
    sender->SendMsg(msg);
    RunFrames(1);
    EXPECT_EQ(panel->ReadState(), eReadingState::Fast);
}

TEST_F(UIReadTest, FastReadingTypesQuicklyAndAdvancesAtOnce)
{
    panel->ChangeReadState(eReadingState::Fast);
    logic->got.clear();
    // At the normal 50 ms a character, 200 characters would take ten seconds; here typing and the
    // advance both have to fit into about a quarter of a second.
    Show(Line(1, 200));
    RunFor(0.25);
    EXPECT_FALSE(panel->ISRunningText());
    EXPECT_EQ(Nexts(), 1);
}

TEST_F(UIReadTest, ANodeWithOptionsShowsTheChoiceAfterTyping)
{
    for (auto state : { eReadingState::Normal, eReadingState::Auto, eReadingState::Fast }) {
        UIRead::mReadState = state;
        // The choice of the previous round left the panel waiting, which would hold this round's
        // node too.
        panel->mNextState = eNextState::STATE_ARROW;
        logic->got.clear();
        ui->got.clear();
        auto con = Line(7, 10);
        con.optype = static_cast<int>(eOptionType::OPT_TYPE_SINGLE);
        con.optionlist = { { 71, "先去书房", 0 }, { 72, "留在客厅", 0 } };
        Show(con);
        EXPECT_TRUE(Options().empty()) << "not while typing";
        // Three seconds cover the typing of ten characters and the 1.4 s automatic delay, so a
        // wrong advance in Auto would show up as well.
        RunFor(3);
        ASSERT_EQ(Options().size(), 1u) << static_cast<int>(state);
        EXPECT_EQ(Options()[0]->Con.conid, 7);
        EXPECT_EQ(Options()[0]->Con.optionlist.size(), 2u);
        EXPECT_EQ(panel->ReadState(), eReadingState::Normal) << "a choice stops reading by itself";
        Tap();
        EXPECT_EQ(Nexts(), 0) << "the choice holds the reader";
    }
}

// A partner choice is shown as a single choice; a kind the screen does not
// know would never be committed, so it reads on like a line (by itself too).
TEST_F(UIReadTest, EveryKnownKindOfChoiceIsShownAndAnUnknownOneReadsOn)
{
    struct Case { int optype; eReadingState state; bool shown; };
    // The kind decides, not the option list: 0 and 7 carry the same two options as the others and
    // still read on. Kinds 1 to 4 are shown, and kind 3 also when it is met in Auto.
    for (auto [optype, state, shown] : std::initializer_list<Case> {
             { 1, eReadingState::Normal, true }, { 2, eReadingState::Normal, true }, { 3, eReadingState::Normal, true },
             { 3, eReadingState::Auto, true }, { 4, eReadingState::Normal, true }, { 7, eReadingState::Normal, false },
             { 7, eReadingState::Auto, false }, { 0, eReadingState::Normal, false } }) {
        UIRead::mReadState = state;
        panel->ChangeNextState(eNextState::STATE_ARROW);
        // Set again because ChangeNextState can itself change the reading state, as it does for
        // the wait and repeat states; the case must start in the state its row names.
        UIRead::mReadState = state;
        logic->got.clear();
        ui->got.clear();
        auto con = Line(7, 10);
        con.optype = optype;
        con.optionlist = { { 71, "沈青禾", optype }, { 72, "阿烛", optype } };
        Show(con);
        RunFor(3);
        EXPECT_EQ(Options().size(), shown ? 1u : 0u) << "optype " << optype;
        if (shown) {
            EXPECT_EQ(panel->mNextState, eNextState::STATE_WAIT) << "optype " << optype;
            Tap();
            EXPECT_EQ(Nexts(), 0) << "the choice holds the reader, optype " << optype;
        } else if (state == eReadingState::Auto) {
            EXPECT_EQ(Nexts(), 1) << "automatic reading goes on, optype " << optype;
        } else {
            EXPECT_TRUE(panel->mIVNext->GetNode()->ActiveSelf());
            Tap();
            EXPECT_EQ(Nexts(), 1) << "a tap reads on, optype " << optype;
        }
        // Lets the guard started by this case's tap lapse before the next case taps.
        RunFor(1);
    }
}

// Without a panel to show it a choice could never be made: reading goes on.
// A clue tag without a fragment to collect holds nothing either.
TEST_F(UIReadTest, NothingHoldsTheReaderThatNoPanelWillRelease)
{
    // Removes the listener for both choice channels, so the messages find nobody to take them. The
    // ui pointer must not be used in the rest of this test.
    engine::Node::Destroy(ui->GetNode());
    RunFrames(1);
    auto choice = Line(7, 10);
    choice.optype = static_cast<int>(eOptionType::OPT_TYPE_SINGLE);
    choice.optionlist = { { 71, "先去书房", 1 } };
    auto ask = choice;
    ask.conid = 8;
    ask.optype = static_cast<int>(eOptionType::OPT_TYPE_ASK);
    auto clue = Line(9, 0);
    // The tag has nothing after its colon, so it names no fragment. ShowText and TextLength are
    // set by hand to match the text without tags, which is seven characters.
    clue.SetCont("{clue:}没有编号的线索{/clue}");
    clue.ShowText = "没有编号的线索";
    clue.TextLength = 7;
    for (const auto& con : { choice, ask, clue }) {
        logic->got.clear();
        Show(con);
        RunFor(3);
        EXPECT_NE(panel->mNextState, eNextState::STATE_WAIT) << con.conid;
        Tap();
        EXPECT_EQ(Nexts(), 1) << con.conid;
        RunFor(1);
    }
}

TEST_F(UIReadTest, AQuestioningNodeGoesToTheQuestioningPanel)
{
    auto con = Line(8, 4);
    con.optype = static_cast<int>(eOptionType::OPT_TYPE_ASK);
    con.optionlist = { { 81, "问", 0 } };
    Show(con);
    RunFor(1);
    // Options() looks only at the ordinary choice channel; the same message type goes out on the
    // questioning channel instead, so each has to be checked separately.
    EXPECT_TRUE(Options().empty());
    EXPECT_EQ(ui->All<MsgUIOption>(ChannelUI::UIShowAsk).size(), 1u);
}

TEST_F(UIReadTest, SpaceAndEnterActAsTaps)
{
    for (auto key : { engine::eKey::Space, engine::eKey::Enter }) {
        logic->got.clear();
        // Runs before the line is shown, so the guard from the last round lapses without using up
        // typing time.
        RunFor(1);
        Show(Line(1, 40));
        Key(key);
        EXPECT_FALSE(panel->ISRunningText());
        EXPECT_EQ(Nexts(), 0);
        RunFor(0.3);
        Key(key);
        EXPECT_EQ(Nexts(), 1);
        Key(key);
        EXPECT_EQ(Nexts(), 1) << "the guard holds for keys too";
        // While an answer is awaited the tap area is off, and so are the keys.
        RunFor(0.3);
        panel->SetNextClickActive(false);
        Key(key);
        EXPECT_EQ(Nexts(), 1);
        // Switched back on for the next key in the loop, which would otherwise do nothing.
        panel->SetNextClickActive(true);
    }
}

TEST_F(UIReadTest, AAndFSwitchAutoAndFastReading)
{
    struct Case {
        engine::eKey key;
        eReadingState after;
    };
    // The rows build on one another and their order matters: no state is reset between them, so
    // the second A has to undo the first before F is tried.
    for (auto c : std::initializer_list<Case> { { engine::eKey::A, eReadingState::Auto }, { engine::eKey::A, eReadingState::Normal },
             { engine::eKey::F, eReadingState::Fast }, { engine::eKey::F, eReadingState::Normal } }) {
        Key(c.key);
        EXPECT_EQ(panel->ReadState(), c.after) << static_cast<int>(c.key);
    }
}

TEST_F(UIReadTest, OtherKeysAndAHiddenScreenTakeNoKeys)
{
    Key(engine::eKey::Escape);
    EXPECT_EQ(Nexts(), 0);
    panel->HideNow();
    // On a visible screen with no text running this key would ask for the next node, so a count of
    // zero shows that hiding is what stops it.
    Key(engine::eKey::Space);
    EXPECT_EQ(Nexts(), 0);
}

TEST_F(UIReadTest, WaitAndRepeatStatesStopTheArrowAndAutoReading)
{
    panel->ChangeNextState(eNextState::STATE_ARROW);
    EXPECT_TRUE(panel->NextPulsing());
    for (auto state : { eNextState::STATE_WAIT, eNextState::STATE_REPEAT }) {
        // Set in every round, because the previous ChangeNextState dropped reading back to Normal
        // and the check below would pass without testing anything.
        UIRead::mReadState = eReadingState::Auto;
        panel->ChangeNextState(state);
        EXPECT_FALSE(panel->NextPulsing());
        EXPECT_EQ(panel->ReadState(), eReadingState::Normal);
    }
    RunFor(1);
    // The loop ends in the repeat state, so that is the state this tap meets.
    Tap();
    EXPECT_EQ(Nexts(), 0) << "repeat steps the node again instead of asking for the next";
}

// Nodes that go on by their own action hold taps, but fast and automatic
// reading carry on past them; a reasoning checkpoint needs the reader.
TEST_F(UIReadTest, ReadingByItselfCarriesOnPastNodesThatGoOnByThemselves)
{
    struct Case { eConType type; eNextState next; bool keeps; };
    // The last column says whether reading by itself survives the node. Only the reasoning row
    // drops to Normal, although it shares the repeat state with two rows that carry on.
    for (auto [type, next, keeps] : std::initializer_list<Case> { { eConType::Video3, eNextState::STATE_WAIT, true },
             { eConType::NameEditr104, eNextState::STATE_WAIT, true }, { eConType::BranchPoint100, eNextState::STATE_REPEAT, true },
             { eConType::Property103, eNextState::STATE_REPEAT, true }, { eConType::Reasoning21, eNextState::STATE_REPEAT, false } }) {
        for (auto state : { eReadingState::Fast, eReadingState::Auto }) {
            UIRead::mReadState = state;
            Show(Line(5, 4, type));
            // Checked one frame after arrival, while four characters are still being typed: the
            // hold begins with the node, not with the end of its text.
            EXPECT_EQ(panel->mNextState, next) << static_cast<int>(type);
            EXPECT_FALSE(panel->NextPulsing());
            EXPECT_EQ(panel->ReadState(), keeps ? state : eReadingState::Normal) << static_cast<int>(type);
            RunFor(1);
        }
    }
}

TEST_F(UIReadTest, TheBackgroundIsAskedForAndFadedIn)
{
    auto con = Line(1, 2);
    con.bginfo.SetBgFile("bg/room.png");
    Show(con);
    auto requests = logic->All<MsgAction<std::shared_ptr<engine::Texture>>>(ChannelLogic::GetBGTexture);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->data, "bg/room.png");
    auto texture = engine::Texture::Create(4, 4);
    // The test answers in the controller's place. The request carries the path in data and a
    // callback in Func, and the picture changes only once that callback gets a texture.
    requests[0]->Func(texture);
    EXPECT_EQ(panel->PreBGPath(), "bg/room.png");
    EXPECT_EQ(panel->mIVBack->GetTexture(), texture) << "no picture before: at once";
    EXPECT_EQ(panel->mIVBack->GetColor(), engine::Color::White());

    // The same path again keeps the picture without a fade.
    panel->ChangeBGTexture(engine::Texture::Create(4, 4), "bg/room.png");
    EXPECT_EQ(panel->mIVBack->GetTexture(), texture);

    // "black" after a picture fades out, then shows no picture in black.
    auto dark = Line(2, 2);
    dark.bginfo.SetBgFile("black");
    Show(dark);
    // Falls inside the fade: the old picture is still set, but its alpha has already dropped. The
    // swap to black comes only after it has faded.
    RunFor(0.25);
    EXPECT_EQ(panel->mIVBack->GetTexture(), texture);
    EXPECT_LT(panel->mIVBack->GetColor().a, 1.0f);
    RunFor(0.5);
    EXPECT_EQ(panel->mIVBack->GetTexture(), nullptr);
    EXPECT_EQ(panel->mIVBack->GetColor(), engine::Color::Black());
    EXPECT_EQ(panel->PreBGPath(), "black");

    // "follow" and no background keep what is shown.
    for (const char* keep : { "follow", "" }) {
        auto same = Line(3, 2);
        same.bginfo.SetBgFile(keep);
        Show(same);
        EXPECT_EQ(panel->PreBGPath(), "black") << keep;
    }
}

TEST_F(UIReadTest, NarrationShowsTheBackdropAndDialogueTheSpeaker)
{
    Show(Line(1, 2, eConType::Aside0));
    EXPECT_TRUE(panel->mIVAsideBack->GetNode()->ActiveSelf());
    EXPECT_FALSE(panel->mIVRoleBack->GetNode()->ActiveSelf());

    auto said = Line(2, 2);
    said.roledata.say.roleid = 5;
    said.roledata.say.name = "林警官";
    Show(said);
    EXPECT_FALSE(panel->mIVAsideBack->GetNode()->ActiveSelf());
    EXPECT_TRUE(panel->mIVRoleBack->GetNode()->ActiveSelf());
    EXPECT_EQ(panel->mTVRoleName->Text(), "林警官");

    // A speaker without a name is not shown at all.
    auto unnamed = Line(3, 2);
    unnamed.roledata.say.roleid = 6;
    Show(unnamed);
    EXPECT_FALSE(panel->mIVRoleBack->GetNode()->ActiveSelf());
}

// The lead speaks from the lead's box in the lead's colour; the lead comes
// from the novel record, which arrives after the screen starts.
TEST_F(UIReadTest, TheLeadSpeaksFromTheLeadsBox)
{
    auto& config = GlobalGameConfig::Instance().mConfigData;
    JNovelInfo novel;
    novel.leadrole.roleid = 7;
    config.NovelInfo = novel;
    // Pictures of our own: the built-in ones are not loaded in this test.
    panel->mSpriteLeadRole = engine::Sprite::FromTexture(engine::Texture::Create(2, 2));
    panel->mSpriteConstar = engine::Sprite::FromTexture(engine::Texture::Create(2, 2));
    struct Case { int roleid; bool lead; };
    for (auto [roleid, lead] : std::initializer_list<Case> { { 7, true }, { 5, false } }) {
        auto said = Line(roleid, 2);
        said.roleid = roleid;
        said.roledata.say.roleid = roleid;
        said.roledata.say.name = "某人";
        Show(said);
        EXPECT_EQ(panel->mIVRoleBack->GetSprite(), lead ? panel->mSpriteLeadRole : panel->mSpriteConstar) << roleid;
        EXPECT_EQ(panel->mTVRoleName->GetColor(), lead ? panel->mColorLeadRole : panel->mColorConstarRole) << roleid;
    }
    // The configuration is a shared instance, so a lead left in it would reach later tests. The
    // loop uses only EXPECT checks, which do not leave the test early, so this line is reached
    // when one fails.
    config.NovelInfo.reset();
}

TEST_F(UIReadTest, HidingTheScreenStopsReadingAndClearsIt)
{
    auto con = Line(1, 40);
    con.bginfo.SetBgFile("white");
    panel->ChangeReadState(eReadingState::Auto);
    logic->got.clear();
    Show(con);
    ASSERT_TRUE(panel->ISRunningText());
    sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    // Typing 40 characters takes 2 s and the automatic delay would add (40 / 10 + 1) * 0.7 = 3.5
    // s, so ten seconds go well past the moment a leftover timer would fire.
    RunFor(10);
    EXPECT_FALSE(panel->IsDisplayed());
    EXPECT_FALSE(panel->ISRunningText());
    EXPECT_EQ(panel->mTVCont->Text(), "");
    EXPECT_EQ(panel->PreBGPath(), "clear");
    EXPECT_EQ(Nexts(), 0) << "no automatic advance after hiding";
}

TEST_F(UIReadTest, TheChapterSplashShowsTheTitleForItsSeconds)
{
    JChapterinfo chapter;
    chapter.title = "高中生的秘密";
    bool done = false;
    panel->ShowChapterSplash(chapter, 2.0f, [&] { done = true; });
    EXPECT_TRUE(panel->mChapterSplash->ISDisplay());
    // The card does not show the stored title word for word: 高中生 is expected to come out as 学生,
    // with the rest unchanged.
    EXPECT_EQ(panel->mTVSplashTitle->Text(), "学生的秘密");
    RunFor(1.9);
    EXPECT_FALSE(done);
    RunFor(0.2);
    EXPECT_TRUE(done);
    // The card fades out before it counts as hidden.
    RunFor(0.4);
    EXPECT_FALSE(panel->mChapterSplash->ISDisplay());
}

// Cutting a page where it leaves the panel's rows, on a counter of ten
// characters a row (tags take no room).
TEST(UIReadCutToFitTest, CutsWhereRowsEndAfterPunctuationAndNeverInsideATag)
{
    // Stands in for the panel's line count, so cutting can be tested without a font or a layout.
    // It walks the UTF-8 text one character at a time and jumps over tags.
    auto rows = [](const std::string& text) {
        int chars = 0;
        for (size_t i = 0; i < text.size();) {
            // A bracket opens a tag only if its closing partner follows somewhere; otherwise it is
            // counted as an ordinary character.
            char close = text[i] == '{' ? '}' : text[i] == '<' ? '>' : 0;
            if (close && text.find(close, i) != std::string::npos) {
                i = text.find(close, i) + 1;
                continue;
            }
            auto lead = static_cast<unsigned char>(text[i]);
            // The lead byte gives the length of the character: 0xE0 and up means three bytes, as
            // for the Chinese text here, so the index lands on a character boundary.
            i += lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            ++chars;
        }
        // Rounds up to whole rows: 10 characters give 19 / 10 = 1, 12 give 21 / 10 = 2, and an
        // empty text gives 0.
        return (chars + 9) / 10;
    };
    struct Case {
        const char* name;
        std::string page;
        int maxRows;
        std::vector<std::string> parts;
    };
    // In the clue case the row is full at the clue's last character, before its closing tag, so
    // the cut moves back to the opening tag and leaves six characters. In the last case no cut
    // outside the tag exists, so the part runs to two rows although one is allowed: maxRows gives
    // way to keeping tags whole.
    const Case cases[] = {
        { "fits", "一二三四五六七八九十一二", 2, { "一二三四五六七八九十一二" } },
        { "no punctuation: full rows", "一二三四五六七八九十一二三四五六七八九十一二三四五", 1,
            { "一二三四五六七八九十", "一二三四五六七八九十", "一二三四五" } },
        { "after punctuation late in the row", "一二三四五六七，八九十一二", 1, { "一二三四五六七，", "八九十一二" } },
        { "punctuation too early is passed over", "一，三四五六七八九十一二", 1, { "一，三四五六七八九十", "一二" } },
        { "a closing quote stays with its stop", "一二三四五六七。」八九十", 1, { "一二三四五六七。」", "八九十" } },
        { "not inside a clue", "一二三四五六{clue:2}七八九十{/clue}一二", 1, { "一二三四五六", "{clue:2}七八九十{/clue}一二" } },
        { "not inside a colour", "一二三四五六七八<color=#FF0000>九十一</color>二", 1,
            { "一二三四五六七八", "<color=#FF0000>九十一</color>二" } },
        { "a stretch longer than a page stays whole", "{clue:1}一二三四五六七八九十一二{/clue}", 1,
            { "{clue:1}一二三四五六七八九十一二{/clue}" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parts = UIRead::CutToFit(c.page, c.maxRows, rows);
        EXPECT_EQ(parts, c.parts);
        std::string joined;
        for (auto& p : parts)
            joined += p;
        // Joining the parts must give back the page byte for byte, so a cut may not trim or add
        // anything, tags included.
        EXPECT_EQ(joined, c.page) << "nothing is lost or repeated";
    }
}

// The 275-character line on the real panel at 1280x720: every page keeps
// within the text box's rows.
TEST_F(UIReadTest, ALongLineIsCutIntoPagesThatKeepInsideTheTextBox)
{
    engine::UISystem::Instance().SetScreenSize(1280, 720);
    RunFrames(1);
    std::string line;
    // These characters take three bytes each, so 275 * 3 is a byte count. Whole sentences of 38
    // characters are added until it is reached, which makes eight copies, or 304 characters.
    while (line.size() < 275 * 3)
        line += "雾港的秋雨下到第三天，码头的汽笛声都被泡得发闷，侦探社的招牌在风里吱呀作响。";
    auto pages = panel->FitPages(line);
    // A single page would mean that nothing was cut, and the height check below would prove little
    // about cutting.
    ASSERT_GE(pages.size(), 2u);
    std::string joined;
    auto* text = panel->mTVCont;
    const float box = text->GetNode()->Rect().sizeDelta.y;
    for (auto& page : pages) {
        joined += page;
        text->SetText(page);
        // The frame lets the label lay out the new page before its rows are counted.
        RunFrames(1);
        // Measures the page as drawn, rows times row height times spacing, against the height of
        // the box; the half unit allows for rounding.
        EXPECT_LE(text->LineCount() * text->LineHeight() * text->LineSpacing(), box + 0.5f) << page;
    }
    EXPECT_EQ(joined, line);
}

} // namespace
