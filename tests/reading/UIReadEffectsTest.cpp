// Around the text of a node: its transition and add-on effects, background
// and weather, the white/black screen, the narration backdrop's animation,
// close-ups after the text, and the first-time guides of choices. Effect
// panels are stood in for by catchers whose continuations the tests call.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/media/Texture.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIParticleSystem.h"
#include "reading/IWhiteBlackScreen.h"
#include "reading/TypewriterText.h"
#include "reading/UIFadeAnimator.h"
#include "reading/UIRead.h"
#include "story/Constant.h"
#include "story/StoryEnums.h"
#include "tests/net/NetFixture.h"
#include "tests/reading/ReadViewNodes.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

using testkit::Catcher;
using readview::Line;

// A white/black screen as the reading screen sees it: it shows for "white"
// and "black", stays for "follow" and goes for anything else.
class FakeWhiteBlack : public IWhiteBlackScreen {
public:
    // Borrows the typewriter and does not own it; the component has to outlive this object.
    explicit FakeWhiteBlack(TypewriterText* text)
        : mText(text)
    {
    }
    // "follow" matches neither branch and so keeps whatever was shown before. The counter goes up
    // in each case, which lets a test see that the node was passed on.
    void ShowEffect(const JConInfo& con) override
    {
        const std::string& bg = con.bginfo.bgfile;
        if (bg == "white" || bg == "black")
            shown = true;
        else if (bg != "follow")
            shown = false;
        ++reacted;
    }
    bool IsShown() const override { return shown; }
    // Tells whether text is still being typed, not whether the screen is visible; that is IsShown.
    // The reading screen needs the difference to decide if a tap finishes the text or reads on.
    bool Showing() const override { return mText->IsPlaying(); }
    void ShowDone() override { mText->StopSmoothText(); }
    TypewriterText& ShowText(const std::string& text, float duration) override { return mText->StartSmoothText(text, duration); }

    bool shown = false;
    int reacted = 0;

private:
    TypewriterText* mText;
};

// Plays nodes into a real reading screen and catches what it sends to its neighbours. Since the
// effect catchers never answer by themselves, a held node stays held until a test calls
// CanNextAction on the caught message.
class UIReadEffectsTest : public testkit::NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The preferences and mReadState are shared by the process and outlive a test. They are
        // reset both here and in TearDown, so a reading state or first-time flag does not pass to
        // the next test.
        engine::Preferences::Instance().Close();
        UIRead::mReadState = eReadingState::Normal;
        UIRead::RegisterDefaultPrefab();
        auto* node = Prefabs::Instantiate(UIRead::PREFAB, nullptr);
        ASSERT_NE(node, nullptr);
        panel = node->GetComponent<UIRead>();
        ASSERT_NE(panel, nullptr);
        logic = engine::Node::Create("Logic")->AddComponent<Catcher<LogicBase>>(
            std::vector<uint16_t> { ChannelLogic::NextContent, ChannelLogic::GetBGTexture });
        ui = engine::Node::Create("UI")->AddComponent<Catcher<UIShowBase>>(std::vector<uint16_t> { ChannelUI::UIShowOption,
            ChannelUI::UIShowAsk, ChannelUI::UIShowSpecial, ChannelUI::UIShowGuide });
        // The effect catcher sits on a node of its own, so one test can destroy it and leave the
        // other listeners in place.
        effects = engine::Node::Create("Effects")->AddComponent<Catcher<UIShowBase>>(
            std::vector<uint16_t> { ChannelUI::UIShowEffectOver, ChannelUI::UIShowEffectAddon });
        audio = engine::Node::Create("Audio")->AddComponent<Catcher<AudioBase>>(std::vector<uint16_t> { ChannelAudio::EffectType });
        StartComponents();
        sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        RunFrames(1);
    }
    void TearDown() override
    {
        UIRead::mReadState = eReadingState::Normal;
        engine::Preferences::Instance().Close();
        NetTest::TearDown();
    }

    // The playRes continuation stands for showing the node's scene. Tests set a flag in it to
    // learn when, or whether, the screen lets the scene through.
    void Show(const JConInfo& con, std::function<void()> playRes = nullptr)
    {
        readview::SendNode(*sender, con, std::move(playRes));
        RunFrames(1);
    }
    // The pointers refer to messages kept by the catcher, so they must not be used after got has
    // been cleared. Entries stay in the order of sending, which lets a test pick out an earlier
    // node's message.
    std::vector<MsgUIEffect*> Overs() const { return effects->All<MsgUIEffect>(ChannelUI::UIShowEffectOver); }
    std::vector<MsgUIEffect*> Addons() const { return effects->All<MsgUIEffect>(ChannelUI::UIShowEffectAddon); }
    engine::Vec2 ScreenPosition() const { return panel->GetNode()->Rect().anchoredPosition; }

    UIRead* panel = nullptr;
    Catcher<LogicBase>* logic = nullptr;
    Catcher<UIShowBase>* ui = nullptr;
    Catcher<UIShowBase>* effects = nullptr;
    Catcher<AudioBase>* audio = nullptr;
};

// Each row gives a node's effects and the reading state, then the messages expected and whether
// the text starts at once. Fast reading drops both kinds of effect, while the first node of a
// chapter loses just its transition. An eye opening wins over a transition: over 2 with EYE sends
// the add-on alone and still holds the text.
TEST_F(UIReadEffectsTest, TransitionsAndAddonsByStateAndNode)
{
    constexpr int SHAKE = 1, WHITE = 2, BLACK = 3, EYE = 4;
    struct Case {
        const char* what;
        int over;
        std::vector<int> addon;
        eReadingState state;
        bool first;
        size_t overs;
        std::vector<int> addons;
        bool textAtOnce;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "no effect", 0, {}, eReadingState::Normal, false, 0, {}, true },
             { "slow white", 1, {}, eReadingState::Normal, false, 1, {}, false },
             { "in auto reading", 2, {}, eReadingState::Auto, false, 1, {}, false },
             { "first node of a chapter", 2, {}, eReadingState::Normal, true, 0, {}, true },
             { "fast reading", 3, { WHITE, EYE }, eReadingState::Fast, false, 0, {}, true },
             { "flashes", 0, { WHITE, BLACK }, eReadingState::Normal, false, 0, { WHITE, BLACK }, true },
             { "shake is not sent", 0, { SHAKE }, eReadingState::Normal, false, 0, {}, true },
             { "values below one skipped", 0, { 0, -1, WHITE }, eReadingState::Normal, false, 0, { WHITE }, true },
             { "eye opening suppresses the transition", 2, { EYE }, eReadingState::Normal, false, 0, { EYE }, false },
             { "transition with a flash", 4, { WHITE }, eReadingState::Normal, false, 1, { WHITE }, false },
             { "first node still flashes", 1, { BLACK }, eReadingState::Normal, true, 0, { BLACK }, true },
         }) {
        UIRead::mReadState = c.state;
        effects->got.clear();
        auto con = Line(1, 40);
        con.effect.over = c.over;
        con.effect.addon = c.addon;
        con.FirstShowCon = c.first;
        bool scene = false;
        Show(con, [&] { scene = true; });
        // In these rows a node sends at most one transition, so the count is 0 or 1 and Overs()[0]
        // below is the one that matters.
        EXPECT_EQ(Overs().size(), c.overs) << c.what;
        std::vector<int> sent;
        for (auto* addon : Addons())
            sent.push_back(addon->AddOnType);
        // Compares the order too: { WHITE, BLACK } has to go out in that sequence, and { 0, -1,
        // WHITE } shrinks to { WHITE }.
        EXPECT_EQ(sent, c.addons) << c.what;
        if (!Overs().empty()) {
            EXPECT_EQ(Overs()[0]->Type, c.over) << c.what;
        }
        // The transition holds the scene as well as the text; an eye opening only the text.
        EXPECT_EQ(scene, c.overs == 0) << c.what;
        EXPECT_EQ(panel->mCurrConText == con.ShowText, c.textAtOnce) << c.what;
        // The rows use the same line, so their text is identical. Without emptying mCurrConText, a
        // row that holds its text would still compare equal to what the row before had shown. The
        // second that follows lets running effects such as the shake finish.
        panel->CompleteText();
        panel->mCurrConText.clear();
        RunFor(1);
    }
}

// Scene, background and text wait together for the transition's panel. A second passing does not
// release them; CanNextAction does, and the checks after it run without a frame, so the release
// happens inside that call.
TEST_F(UIReadEffectsTest, TheTransitionShowsSceneAndTextWhenTheScreenIsCovered)
{
    auto con = Line(1, 40);
    con.effect.over = static_cast<int>(eOverType::TYPE_BLACK_SLOW);
    con.bginfo.SetBgFile("black");
    bool scene = false;
    Show(con, [&] { scene = true; });
    ASSERT_EQ(Overs().size(), 1u);
    RunFor(1);
    EXPECT_FALSE(scene);
    EXPECT_FALSE(panel->ISRunningText());
    // The background path is still the earlier one; changing it now would show the new picture
    // before the screen is covered.
    EXPECT_NE(panel->PreBGPath(), "black");
    Overs()[0]->CanNextAction();
    EXPECT_TRUE(scene);
    EXPECT_EQ(panel->PreBGPath(), "black");
    EXPECT_TRUE(panel->ISRunningText());
}

// Here the scene shows immediately and just the text waits. The add-ons are sent in the node's
// order, so Addons()[0] is the eye opening and its continuation is the one that starts the text.
// The 4 second wait shows that there is no time-out.
TEST_F(UIReadEffectsTest, AnEyeOpeningHoldsTheTextUntilItsPanelGoesOn)
{
    auto con = Line(1, 40);
    con.effect.addon = { static_cast<int>(eAddonType::TYPE_OPEN_EYE), static_cast<int>(eAddonType::TYPE_WHITE_SHAKE) };
    bool scene = false;
    Show(con, [&] { scene = true; });
    ASSERT_EQ(Addons().size(), 2u);
    EXPECT_TRUE(scene) << "the scene shows under the closed eye";
    RunFor(4);
    EXPECT_FALSE(panel->ISRunningText());
    Addons()[0]->CanNextAction();
    EXPECT_TRUE(panel->ISRunningText());
    EXPECT_EQ(panel->mCurrConText, con.ShowText);
}

// A continuation belongs to the node that sent it. When the first node's transition goes on after
// the second node is shown, neither the old scene nor the old text may appear.
TEST_F(UIReadEffectsTest, ALateEffectStepOfAnEarlierNodeChangesNothing)
{
    auto first = Line(1, 10);
    first.effect.over = static_cast<int>(eOverType::TYPE_WHITE_SLOW);
    bool firstScene = false;
    Show(first, [&] { firstScene = true; });
    ASSERT_EQ(Overs().size(), 1u);
    auto second = Line(2, 20);
    Show(second);
    Overs()[0]->CanNextAction();
    EXPECT_FALSE(firstScene);
    EXPECT_EQ(panel->mCurrConText, second.ShowText);

    // Hiding the screen outdates what was pending too.
    auto third = Line(3, 30);
    third.effect.over = static_cast<int>(eOverType::TYPE_BLACK_FAST);
    Show(third);
    // The second node has no transition, so the third node's message is at index 1.
    ASSERT_EQ(Overs().size(), 2u);
    sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    RunFrames(1);
    // The screen was hidden in between, so this late step must not start typing on a screen nobody
    // sees.
    Overs()[1]->CanNextAction();
    EXPECT_FALSE(panel->ISRunningText());
}

// With the effect catcher gone, nobody would ever call CanNextAction. The screen must not wait in
// that case, or the node would never show its scene and text, even though it asks for both a
// transition and an eye opening.
TEST_F(UIReadEffectsTest, WithoutEffectPanelsTheNodeIsShownAtOnce)
{
    effects->GetNode()->Destroy(effects->GetNode());
    // Lets the destruction take effect before the node is sent.
    RunFrames(1);
    auto con = Line(1, 40);
    con.effect.over = static_cast<int>(eOverType::TYPE_WHITE_SLOW);
    con.effect.addon = { static_cast<int>(eAddonType::TYPE_OPEN_EYE) };
    bool scene = false;
    Show(con, [&] { scene = true; });
    EXPECT_TRUE(scene);
    EXPECT_TRUE(panel->ISRunningText());
}

// The shake is carried out by the reading screen on its own position rather than sent to an effect
// panel, so the test watches that position.
TEST_F(UIReadEffectsTest, TheShakeMovesTheScreenAndPutsItBack)
{
    auto con = Line(1, 4);
    con.effect.addon = { static_cast<int>(eAddonType::TYPE_SHAKRE) };
    Show(con);
    bool moved = false;
    // Looks at 20 frames in a row because a shaking screen may pass through its resting place at a
    // single sampled moment.
    for (int i = 0; i < 20; ++i) {
        RunFrames(1);
        moved = moved || ScreenPosition() != engine::Vec2 {};
    }
    EXPECT_TRUE(moved);
    RunFor(0.6);
    // The exact zero matters: an offset left behind would add up over repeated shakes.
    EXPECT_EQ(ScreenPosition(), (engine::Vec2 {}));

    // Hidden while it shakes, the screen stays hidden.
    Show(con);
    RunFrames(2);
    // Hiding moves the screen at least HIDE_DISTANCE away. A shake that went on and put the screen
    // back to zero would bring it into view again, so the position is checked after the shake
    // would have ended.
    sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    RunFor(1);
    EXPECT_FALSE(panel->IsDisplayed());
    EXPECT_GE(std::abs(ScreenPosition().y), UIBase::HIDE_DISTANCE);
}

// The rows form one sequence, each starting from the weather the row before left behind. FOLLOW
// and NONE keep it, so snow lasts through the first three rows. SUN and CLEAR switch it off, and
// rain and snow replace each other, so both are never on together.
TEST_F(UIReadEffectsTest, WeatherFollowsTheNodes)
{
    struct Step {
        std::optional<int> sky;
        bool rain, snow;
    };
    constexpr int FOLLOW = -1, NONE = -2, CLEAR = 0, SUN = 1, SNOW = 3, RAIN = 4;
    for (auto [sky, rain, snow] : std::initializer_list<Step> {
             { SNOW, false, true },
             { FOLLOW, false, true },
             { NONE, false, true },
             { RAIN, true, false },
             { FOLLOW, true, false },
             { SNOW, false, true },
             { RAIN, true, false },
             { SUN, false, false },
             { SNOW, false, true },
             { CLEAR, false, false },
             { RAIN, true, false },
             { std::nullopt, false, false },
         }) {
        std::string what = sky ? std::to_string(*sky) : "none";
        if (sky) {
            auto con = Line(1, 2);
            con.skyinfo.skyid = *sky;
            Show(con);
        } else {
            // A node's skyid is a plain int and cannot express "no value", so the empty case is
            // passed to ShowSky directly. Unlike FOLLOW it ends the rain.
            panel->ShowSky(std::nullopt);
        }
        EXPECT_EQ(panel->RainOn(), rain) << what;
        EXPECT_EQ(panel->SnowOn(), snow) << what;
    }
}

// More than 20 drops are alive one frame after the node, so the rain starts as if it had been
// falling for a while. Hiding the screen removes the drops as well as the flag; otherwise old ones
// would reappear with the screen.
TEST_F(UIReadEffectsTest, WeatherStartsFullAndIsOffWhenTheScreenHides)
{
    auto con = Line(1, 2, eConType::PropImage10);
    con.skyinfo.skyid = static_cast<int>(eWeatherType::TYPE_RAIN);
    Show(con);
    ASSERT_TRUE(panel->RainOn()) << "a prop picture sets the weather too";
    auto* rain = panel->mObjRain->GetComponent<UIParticleSystem>();
    EXPECT_GT(rain->LiveCount(), 20u);
    sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    RunFrames(1);
    EXPECT_FALSE(panel->RainOn());
    EXPECT_EQ(rain->LiveCount(), 0u);
}

// The picture's answer is held back until a black background has replaced it. It has to be
// discarded: applying it would put the hall behind a line meant for a black screen, so the path
// stays "black" and no texture is set.
TEST_F(UIReadEffectsTest, ALateBackgroundAnswerDoesNotUndoALaterBackground)
{
    auto picture = Line(1, 2);
    picture.bginfo.SetBgFile("bg/hall.png");
    Show(picture);
    auto requests = logic->All<MsgAction<std::shared_ptr<engine::Texture>>>(ChannelLogic::GetBGTexture);
    ASSERT_EQ(requests.size(), 1u);
    auto dark = Line(2, 2);
    dark.bginfo.SetBgFile("black");
    Show(dark);
    requests[0]->Func(engine::Texture::Create(4, 4));
    EXPECT_EQ(panel->PreBGPath(), "black");
    EXPECT_EQ(panel->mIVBack->GetTexture(), nullptr);
}

// While the white/black screen is shown the text goes to its typewriter, and the reading screen's
// own text and panel stay out of the way. A tap, too, has to act on the text that is actually
// typing.
TEST_F(UIReadEffectsTest, LinesOnAWhiteOrBlackScreenAreTypedThere)
{
    auto* wbNode = engine::Node::Create("WhiteBlack");
    auto* wbText = wbNode->AddComponent<TypewriterText>();
    FakeWhiteBlack screen(wbText);
    // The screen keeps a plain pointer to an object on this function's stack. It is taken back on
    // the last line, before the object ends and the fixture is torn down.
    panel->mWhiteBlackEffect = &screen;

    auto dark = Line(1, 40);
    dark.bginfo.SetBgFile("black");
    Show(dark);
    EXPECT_EQ(screen.reacted, 1);
    EXPECT_TRUE(wbText->IsPlaying());
    EXPECT_FALSE(panel->ISRunningText());
    EXPECT_FALSE(panel->mPanelCont->ActiveSelf());

    // A tap finishes the screen's text first, then reads on.
    panel->mBtnNext->OnSubmit();
    RunFrames(1);
    EXPECT_FALSE(wbText->IsPlaying());
    EXPECT_EQ(wbText->Text(), dark.ShowText);
    EXPECT_TRUE(logic->All<MsgBase>(ChannelLogic::NextContent).empty());
    RunFor(0.3);
    panel->mBtnNext->OnSubmit();
    RunFrames(1);
    EXPECT_EQ(logic->All<MsgBase>(ChannelLogic::NextContent).size(), 1u);

    auto follow = Line(2, 10);
    // "follow" keeps the black screen up, so the next line is typed there as well, although its
    // node names no colour.
    follow.bginfo.SetBgFile("follow");
    Show(follow);
    EXPECT_EQ(wbText->Text(), follow.ShowText);

    auto room = Line(3, 10);
    // An ordinary picture closes the white/black screen. Typing and the visible panel have to
    // return to the reading screen with the same node.
    room.bginfo.SetBgFile("bg/room.png");
    Show(room);
    EXPECT_FALSE(screen.shown);
    EXPECT_TRUE(panel->ISRunningText());
    EXPECT_TRUE(panel->mPanelCont->ActiveSelf());
    panel->mWhiteBlackEffect = nullptr;
}

// The backdrop's animation is tied to the typing. At 0.6 seconds the line is still typing and the
// alpha is below its resting value; by 2.1 seconds typing is over and PLAY is off, and 0.3 seconds
// later the alpha is back at exactly BACKDROP_ALPHA.
TEST_F(UIReadEffectsTest, TheNarrationBackdropPlaysWhileItsTextTypes)
{
    ASSERT_NE(panel->mAsideAnimator, nullptr);
    Show(Line(1, 20, eConType::Aside0));
    EXPECT_TRUE(panel->mAsideAnimator->GetBool(UIFadeAnimator::PLAY));
    RunFor(0.6);
    EXPECT_LT(panel->mIVAsideBack->GetColor().a, UIRead::BACKDROP_ALPHA) << "it breathes";
    RunFor(1.5);
    EXPECT_FALSE(panel->mAsideAnimator->GetBool(UIFadeAnimator::PLAY));
    RunFor(0.3);
    EXPECT_FLOAT_EQ(panel->mIVAsideBack->GetColor().a, UIRead::BACKDROP_ALPHA) << "and settles when the text is done";

    Show(Line(2, 20, eConType::Aside0));
    EXPECT_TRUE(panel->mAsideAnimator->GetBool(UIFadeAnimator::PLAY));
    // This time the narration is cut short by a line of another kind, so the animation must stop
    // because of the new node and not because the text ended.
    Show(Line(3, 20));
    EXPECT_FALSE(panel->mAsideAnimator->GetBool(UIFadeAnimator::PLAY));
    EXPECT_FALSE(panel->mIVAsideBack->GetNode()->ActiveSelf());
}

// The close-up message waits until the line has been typed, then carries the faces of that node.
// The second node has none and must send nothing, which also shows that the first node's faces are
// not sent again.
TEST_F(UIReadEffectsTest, CloseUpsFollowTheTypedLine)
{
    auto con = Line(1, 10);
    JRoleInfo face;
    face.roleid = 9;
    face.cloimg = "clo/lin.png";
    con.roledata.clo = { face };
    Show(con);
    EXPECT_TRUE(ui->All<MsgBase>(ChannelUI::UIShowSpecial).empty()) << "not while typing";
    RunFor(1);
    auto sent = ui->All<MsgData<std::vector<JRoleInfo>>>(ChannelUI::UIShowSpecial);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0]->data.size(), 1u);
    EXPECT_EQ(sent[0]->data[0].cloimg, "clo/lin.png");

    Show(Line(2, 10));
    RunFor(1);
    EXPECT_EQ(ui->All<MsgBase>(ChannelUI::UIShowSpecial).size(), 1u);
}

// Shows two nodes of each kind. The choice panel is asked for both times, the guide once. The
// sound is not part of the guide: a multiple choice plays it at both showings, 1 * 2 = 2, and an
// ask plays none.
TEST_F(UIReadEffectsTest, ChoicesShowTheirGuideOnlyTheFirstTime)
{
    struct Case {
        eOptionType optype;
        const char* key;
        eGuideType guide;
        uint16_t panelId;
        size_t sounds;
    };
    for (auto c : std::initializer_list<Case> {
             { eOptionType::OPT_TYPE_MULTI, Constant::SP_FIRST_MULTI_OPTION, eGuideType::TYPE_MULTI_OPTION, ChannelUI::UIShowOption, 1 },
             { eOptionType::OPT_TYPE_ASK, Constant::SP_FIRST_ASK, eGuideType::TYPE_ASK, ChannelUI::UIShowAsk, 0 },
         }) {
        ui->got.clear();
        audio->got.clear();
        for (int time = 0; time < 2; ++time) {
            // The two rounds use different nodes, 10 and 11, so the guide's absence in the second
            // round is due to the stored flag and not to a repeated node.
            auto con = Line(10 + time, 4);
            con.optype = static_cast<int>(c.optype);
            con.optionlist = { { 1, "甲", 0 }, { 2, "乙", 0 } };
            Show(con);
            RunFor(1);
        }
        EXPECT_EQ(ui->All<MsgBase>(c.panelId).size(), 2u) << c.key;
        auto guides = ui->All<MsgData<eGuideType>>(ChannelUI::UIShowGuide);
        ASSERT_EQ(guides.size(), 1u) << c.key;
        EXPECT_EQ(guides[0]->data, c.guide) << c.key;
        // The fallback is 1, so reading 0 proves that the flag was really written; a missing key
        // would give 1.
        EXPECT_EQ(engine::Preferences::Instance().GetInt(c.key, 1), 0) << c.key;
        auto sounds = audio->All<MsgData<eSoundType>>(ChannelAudio::EffectType);
        ASSERT_EQ(sounds.size(), c.sounds * 2) << c.key;
        for (auto* sound : sounds)
            EXPECT_EQ(sound->data, eSoundType::TYPE_MULTI_OPTION_SHOW);
    }

    // A reader who has seen the guide never sees it again; a single choice has none.
    ui->got.clear();
    // Sets the flag by hand instead of showing a guide first, so this part does not depend on the
    // loop above.
    engine::Preferences::Instance().Close();
    engine::Preferences::Instance().SetInt(Constant::SP_FIRST_MULTI_OPTION, 0);
    for (auto optype : { eOptionType::OPT_TYPE_MULTI, eOptionType::OPT_TYPE_SINGLE }) {
        auto con = Line(20, 4);
        con.optype = static_cast<int>(optype);
        con.optionlist = { { 1, "甲", 0 } };
        Show(con);
        RunFor(1);
    }
    EXPECT_TRUE(ui->All<MsgBase>(ChannelUI::UIShowGuide).empty());
}

} // namespace

// Switching to fast reading while a transition covers the screen reads on
// before the node's scene is set; its background still lands, so the lines
// that follow it are not left on the picture before.
TEST_F(UIReadEffectsTest, ANodeLeftUnderItsTransitionStillSetsItsBackground)
{
    // Gives the screen a known background first, so a lost change would leave the tower behind the
    // lines that follow.
    auto first = Line(1, 5);
    first.bginfo.SetBgFile("bg/tower.png");
    Show(first);
    auto covered = Line(2, 5);
    covered.bginfo.SetBgFile("bg/clock_room.png");
    covered.skyinfo.skyid = static_cast<int>(eWeatherType::TYPE_SNOW);
    covered.effect.over = static_cast<int>(eOverType::TYPE_BLACK_PUSH);
    Show(covered);
    ASSERT_EQ(Overs().size(), 1u) << "the transition is playing and has not set the scene";
    auto before = logic->All<MsgAction<std::shared_ptr<engine::Texture>>>(ChannelLogic::GetBGTexture);
    ASSERT_FALSE(before.empty());
    // The last picture asked for is still the tower and there is no snow yet: the covered node has
    // announced its transition but set nothing.
    EXPECT_EQ(before.back()->data, "bg/tower.png");
    EXPECT_FALSE(panel->SnowOn());
    // No controller answers in this test, so the next node is sent by hand below.
    panel->ChangeReadState(eReadingState::Fast);
    auto follow = Line(3, 5);
    // "follow" names no picture of its own. The request for the clock room can therefore come just
    // from the node that was left, and the same goes for the snow.
    follow.bginfo.SetBgFile("follow");
    Show(follow);
    auto asked = logic->All<MsgAction<std::shared_ptr<engine::Texture>>>(ChannelLogic::GetBGTexture);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back()->data, "bg/clock_room.png");
    EXPECT_TRUE(panel->SnowOn());
    // The late transition hands over nothing: the next node is shown now.
    Overs().back()->CanNextAction();
    RunFrames(1);
    // The count must not grow: the covered node's scene was already made up for, and the late
    // continuation must not ask for it a second time.
    EXPECT_EQ(logic->All<MsgAction<std::shared_ptr<engine::Texture>>>(ChannelLogic::GetBGTexture).size(), asked.size());
}
