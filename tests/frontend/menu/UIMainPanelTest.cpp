/*
 * Checks the menu panel itself: which buttons it offers, what they send, its texts, and the
 * backdrop of music, drifting fog and a breathing figure. Tests feed the panel through ShowMenu,
 * through messages such as UIShowMenuControl and UIShowRead, or by pressing its buttons, and read
 * the result from its widgets, the catchers and the recording hooks. ShowMenu takes in the stored
 * configuration and starts the backdrop; a UIShowRead with Show set fades the menu out and stops
 * it. Timed behaviour is checked by running frames, so the order of RunFor calls is part of each
 * test.
 */
#include "frontend/menu/UIMainPanel.h"

#include <gtest/gtest.h>

#include "engine/core/AnimationRate.h"
#include "engine/media/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "net/NetEnvironment.h"
#include "startup/ProgramName.h"
#include "tests/frontend/menu/MenuFixture.h"

using menutest::MenuTest;

namespace {
class UIMainPanelTest : public MenuTest {
protected:
    // Sends the panel the same message the logic sends once the novel is known, so the buttons can
    // be tested without a server.
    void ShowControl(int isreading)
    {
        JNovelInfo info;
        info.isreading = isreading;
        panel->SendMsg(std::static_pointer_cast<MsgBase>(MsgData<JNovelInfo>::Create(ChannelUI::UIShowMenuControl, info)));
        RunFrames(1);
    }
    // Collects over the whole test, so a start and a later stop are entries 0 and 1.
    std::vector<MsgAudioClip*> Music() const { return audio->All<MsgAudioClip>(ChannelAudio::BGM); }
};
}

TEST_F(UIMainPanelTest, TheNovelsReadingStateChoosesStartOrContinueAndReplay)
{
    LogIn();
    panel->ShowMenu();
    struct Case {
        int isreading;
        bool start, continueAndReplay;
    };
    // Only the value 1 offers continue and replay. The 2 is there to show that other non-zero
    // values still lead to the start button.
    for (auto [isreading, start, rest] : std::initializer_list<Case> { { 1, false, true }, { 0, true, false }, { 2, true, false } }) {
        ShowControl(isreading);
        EXPECT_EQ(Shown(panel->mBtnStart), start) << isreading;
        EXPECT_EQ(Shown(panel->mBtnContinue), rest) << isreading;
        EXPECT_EQ(Shown(panel->mBtnReplay), rest) << isreading;
        EXPECT_TRUE(panel->mPanelBtn->ActiveSelf());
    }
}

TEST_F(UIMainPanelTest, ShowMenuTakesTheServerConfiguration)
{
    struct Case {
        bool configured;
        int isandroidcheck;
        const char* copyright;
        bool storePages;
    };
    for (auto [configured, check, copyright, pages] : std::initializer_list<Case> {
             { false, 0, "", true },
             { true, 0, "© 雾港工作室", true },
             { true, 1, "审核版", false },
         }) {
        GlobalGameConfig::Instance().mConfigData.config.reset();
        if (configured)
            SetServerConfig(0, check, copyright);
        // Switched on beforehand, so that a hidden button must have been hidden by ShowMenu and
        // not by an earlier round.
        panel->mBtnTrain->GetNode()->SetActive(true);
        panel->mBtnLight->GetNode()->SetActive(true);
        // Set to true so that the false expected below has to come from ShowMenu.
        GlobalGameConfig::Instance().IsDlc = true;
        panel->ShowMenu();
        EXPECT_EQ(panel->mTVBottomText->Text(), copyright);
        EXPECT_EQ(Shown(panel->mBtnTrain), pages) << copyright;
        EXPECT_EQ(Shown(panel->mBtnLight), pages) << copyright;
        EXPECT_FALSE(GlobalGameConfig::Instance().IsDlc);
        EXPECT_TRUE(panel->ISDisplay());
    }
    EXPECT_TRUE(engine::Engine::Instance().screenNeverSleep);
}

TEST_F(UIMainPanelTest, ContinueTakesOneTapPerSecond)
{
    LogIn();
    panel->ShowMenu();
    ShowControl(1);
    // The start is refused so that the menu stays up and its buttons can be pressed again.
    Answer(50101, { R"({"code":0,"msg":"稍后","data":null})" });
    panel->mBtnContinue->Press();
    panel->mBtnContinue->Press();
    // The third press comes half a second after the first and is still swallowed, which leaves one
    // request. After the further second below the guard has run out and the next press goes
    // through.
    RunFor(0.5);
    panel->mBtnStart->Press(); // the reading buttons share the guard
    Settle();
    EXPECT_EQ(Requests(50101).size(), 1u);
    RunFor(1.0);
    panel->mBtnContinue->Press();
    Settle();
    EXPECT_EQ(Requests(50101).size(), 2u);
}

TEST_F(UIMainPanelTest, ReplayAsksBeforeStartingOver)
{
    LogIn();
    panel->ShowMenu();
    ShowControl(1);
    panel->mBtnReplay->Press();
    RunFrames(1);
    auto dialogs = Dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->ShowText, "从头开始会删除目前的阅读进度，是否确定从头开始？");
    EXPECT_TRUE(server.Requests().empty());
    // The dialog may come without a cancel callback, as declining needs no work.
    if (dialogs[0]->FunCancle)
        dialogs[0]->FunCancle();
    RunFrames(2);
    EXPECT_TRUE(server.Requests().empty());
    // Uses the same dialog after declining it, which shows that the request hangs on the
    // confirmation alone.
    dialogs[0]->FunSure();
    Settle();
    auto req = Requests(50101);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].Param("replay"), "1");
}

TEST_F(UIMainPanelTest, NavigationButtonsOpenTheirScreens)
{
    LogIn();
    // The presses follow each other with no time in between and all must take effect, so these
    // buttons do not share the one-second guard of the reading buttons.
    panel->mBtnStore->Press();
    panel->mBtnMap->Press();
    panel->mBtnSetting->Press();
    RunFrames(1);
    auto stores = ui->All<MsgUIStore>(ChannelUI::UIShowStore);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0]->Type, 1);
    EXPECT_TRUE(stores[0]->Show);
    EXPECT_EQ(logicSide->All<MsgLogicMap>(ChannelLogic::LogicMapEntry).size(), 1u);
    auto settings = ui->All<MsgSetting>(ChannelUI::UISettingState);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0]->IntoType, 0);
}

TEST_F(UIMainPanelTest, StorePageButtonsFollowTheSubChannel)
{
    struct Case {
        const char* subChannel;
        const char* first;
        const char* second;
    };
    // An empty sub channel uses the taptap pages; hykb has its own.
    for (auto [sub, first, second] : std::initializer_list<Case> {
             { "hykb", "https://hykb.example/1", "https://hykb.example/2" },
             { "taptap", "https://taptap.example/1", "https://taptap.example/2" },
             { "", "https://taptap.example/1", "https://taptap.example/2" },
         }) {
        // The function set below outlives this statement, so it captures a string of its own.
        std::string channel = sub;
        NetEnvironment::Instance().SubChannel = [channel] { return channel; };
        opened.clear();
        events.clear();
        panel->mBtnTrain->Press();
        panel->mBtnLight->Press();
        EXPECT_EQ(opened, (std::vector<std::string> { first, second })) << sub;
        // The event names belong to the buttons and stay the same whichever store is opened.
        EXPECT_EQ(events, (std::vector<std::string> { "#main_p3", "#main_064" })) << sub;
    }
}

TEST_F(UIMainPanelTest, AStorePageButtonWithoutItsPageIsHidden)
{
    struct Case {
        const char* subChannel;
        StorePageSettings pages;
        bool train, light;
    };
    // Each button depends on its own page for the current channel. With just the first hykb page
    // and the second taptap page set, the empty channel shows only the second button and hykb only
    // the first.
    for (const auto& [sub, pages, train, light] : std::initializer_list<Case> {
             { "", { "https://hykb.example/1", "", "", "https://taptap.example/2" }, false, true },
             { "hykb", { "https://hykb.example/1", "", "", "https://taptap.example/2" }, true, false },
             { "", { "", "", "", "" }, false, false },
             { "", { "", "", "https://taptap.example/1", "https://taptap.example/2" }, true, true },
         }) {
        std::string channel = sub;
        NetEnvironment::Instance().SubChannel = [channel] { return channel; };
        // Starts from the current settings so that only the pages change and the keys from set-up
        // stay in force.
        AppSettings settings = AppSettings::Current();
        settings.storePages = pages;
        settings.Apply();
        panel->mBtnTrain->GetNode()->SetActive(true);
        panel->mBtnLight->GetNode()->SetActive(true);
        panel->ShowMenu();
        EXPECT_EQ(Shown(panel->mBtnTrain), train) << sub << " " << pages.taptapFirst;
        EXPECT_EQ(Shown(panel->mBtnLight), light) << sub << " " << pages.taptapSecond;
    }
}

TEST_F(UIMainPanelTest, TheMenuCarriesTheProgramsNameAndTheStorysTitleUnderIt)
{
    EXPECT_EQ(panel->mTVName->Text(), kProgramName);
    EXPECT_EQ(panel->mTVStoryTitle->Text(), "") << "no novel known yet";
    struct Case {
        const char* title;
        const char* shown;
    };
    // The title marks come with a title only; an empty title must not leave an empty pair of them.
    for (auto [title, shown] : std::initializer_list<Case> { { "雾港钟声", "《雾港钟声》" }, { "", "" } }) {
        JNovelInfo info;
        info.title = title;
        panel->SendMsg(std::static_pointer_cast<MsgBase>(MsgData<JNovelInfo>::Create(ChannelUI::UIShowMenuControl, info)));
        RunFrames(1);
        EXPECT_EQ(panel->mTVStoryTitle->Text(), shown);
    }
    // A novel stored from an earlier start is named as soon as the menu shows.
    JNovelInfo stored;
    stored.title = "钟楼";
    // No message is sent here, so the title can only come from ShowMenu reading the stored novel.
    GlobalGameConfig::Instance().mConfigData.SetNovelInfo(stored);
    panel->ShowMenu();
    EXPECT_EQ(panel->mTVStoryTitle->Text(), "《钟楼》");
}

TEST_F(UIMainPanelTest, TheBackdropLivesWhileTheMenuIsShown)
{
    panel->mMoveSpeed = 0.1f;
    // An opaque end colour makes the breath visible as rising alpha.
    panel->mColorRoleEnd = { 1, 1, 1, 1 };
    engine::Color start = panel->mIVRole->GetColor();
    panel->ShowMenu();
    auto music = Music();
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]->Type, static_cast<int>(ePlayType::TYPE_PLAY));
    EXPECT_TRUE(panel->IsRoleBreathing());
    EXPECT_TRUE(panel->mEnableFog);

    RunFor(1.0);
    // One second at 0.1 a second moves the picture by 0.1, and the sign is negative because the
    // drift lowers x. The tolerance equals one step of a tenth of a second.
    EXPECT_NEAR(panel->mIVFog->UvRect().x, -0.1f, 0.01f);
    engine::Color mid = panel->mIVRole->GetColor();
    EXPECT_GT(mid.a, start.a);
    EXPECT_LT(mid.a, 1.0f);
    RunFor(2.0); // the colour swings back rather than jumping
    EXPECT_LT(panel->mIVRole->GetColor().a, 1.0f);
    EXPECT_TRUE(panel->IsRoleBreathing());

    panel->SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowRead, true));
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());
    music = Music();
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[1]->Type, static_cast<int>(ePlayType::TYPE_STOP));
    EXPECT_FALSE(panel->IsRoleBreathing());
    EXPECT_FALSE(panel->mEnableFog);
    EXPECT_EQ(panel->mIVFog->UvRect().x, 0.0f);
    // The offset was put back to zero, and the extra half second shows that no step follows while
    // the menu is hidden.
    RunFor(0.5);
    EXPECT_EQ(panel->mIVFog->UvRect().x, 0.0f);
}

TEST_F(UIMainPanelTest, TheBackdropStepsTogetherAtATenthOfASecondAndBreathesFromItsRestingColour)
{
    // The steps are checked against a known general rate: ten a second has to be the backdrop's
    // own pace and not the engine's 30.
    ASSERT_EQ(engine::AnimationRate::Hz(), 30.0f);
    panel->mColorRoleEnd = { 1, 1, 1, 1 };
    const engine::Color rest = panel->mIVRole->GetColor();
    panel->ShowMenu();
    RunFrames(3);
    // Over two seconds every frame's change is noted: the breath and the
    // drift move in the same frames, about ten a second, each by a tenth of
    // a second's worth.
    int steps = 0, apart = 0;
    engine::Color lastColor = panel->mIVRole->GetColor();
    float lastX = panel->mIVFog->UvRect().x;
    for (int frame = 0; frame < 120; ++frame) {
        RunFrames(1);
        bool colour = !(panel->mIVRole->GetColor() == lastColor);
        bool drift = panel->mIVFog->UvRect().x != lastX;
        // Counts frames in which both moved, and below it frames in which just one did. The second
        // count must stay at 0, since every separate change would cost a redraw of its own.
        steps += colour && drift;
        apart += colour != drift;
        if (drift) {
            // Each step should be a tenth of the speed per second; the tolerance is a fifth of
            // such a step.
            EXPECT_NEAR(lastX - panel->mIVFog->UvRect().x, panel->mMoveSpeed * 0.1f, panel->mMoveSpeed * 0.02f) << frame;
        }
        lastColor = panel->mIVRole->GetColor();
        lastX = panel->mIVFog->UvRect().x;
    }
    // The 120 frames last two seconds, which at ten steps a second gives 20, with one to spare on
    // either side for where the first step falls.
    EXPECT_GE(steps, 19);
    EXPECT_LE(steps, 21);
    EXPECT_EQ(apart, 0);

    // Leaving mid-breath puts the resting colour back, and coming back
    // breathes from it again rather than from where the last breath stopped.
    panel->SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowRead, true));
    RunFor(0.5);
    // Compared exactly, because the colour is put back and not merely faded towards rest.
    EXPECT_EQ(panel->mIVRole->GetColor(), rest);
    panel->ShowMenu();
    RunFor(2.0); // a whole swing: back at the end colour's side...
    RunFor(2.0); // ...and down to rest
    EXPECT_NEAR(panel->mIVRole->GetColor().a, rest.a, 0.03f);
}

TEST_F(UIMainPanelTest, TheFogIsDrawnOnlyOverItsRowsThatHoldFog)
{
    struct Case {
        const char* what;
        int firstFog, lastFog; // rows of an 8-row picture that hold fog; -1: none
        bool shown;
        float bottom, top;     // the drawn band, in parts of the screen's height from its bottom
    };
    // Rows count from the top of the picture and the band from the bottom of the screen, so its
    // top is 1 - first/8 and its bottom 1 - (last + 1)/8. Fog in rows 2 to 5 gives a top of 6/8
    // and a bottom of 2/8.
    for (const auto& c : std::initializer_list<Case> {
             { "fog in every row", 0, 7, true, 0, 1 },
             { "clear above", 3, 7, true, 0, 5 / 8.0f },
             { "clear above and below", 2, 5, true, 2 / 8.0f, 6 / 8.0f },
             { "one row", 4, 4, true, 3 / 8.0f, 4 / 8.0f },
             { "no fog at all", -1, -1, false, 0, 0 },
         }) {
        SCOPED_TRACE(c.what);
        auto fog = engine::Texture::Create(4, 8);
        // The texel moves one column along with each row, so a search of a single column would
        // miss fog.
        if (c.firstFog >= 0)
            for (int y = c.firstFog; y <= c.lastFog; ++y)
                // A single faint texel is fog too.
                fog->SetPixel(y % 4, y, { 200, 200, 210, 1 });
        fog->Apply();
        // Made visible first, so that the hidden state in the last case comes from SetFogPicture.
        panel->mIVFog->GetNode()->SetActive(true);
        panel->SetFogPicture(fog);
        EXPECT_EQ(panel->mIVFog->GetNode()->ActiveSelf(), c.shown);
        if (!c.shown)
            continue;
        const auto& rect = panel->mIVFog->GetNode()->Rect();
        EXPECT_FLOAT_EQ(rect.anchorMin.y, c.bottom);
        EXPECT_FLOAT_EQ(rect.anchorMax.y, c.top);
        EXPECT_EQ(rect.anchorMin.x, 0);
        EXPECT_EQ(rect.anchorMax.x, 1);
        // The band shows the same rows of the picture it showed over the whole screen.
        engine::Rect uv = panel->mIVFog->UvRect();
        // Picture coordinates run from the top here: for rows 2 to 5 the part starts at 2/8 and is
        // 4/8 high, which keeps the fog in place and unstretched.
        EXPECT_FLOAT_EQ(uv.y, 1 - c.top);
        EXPECT_FLOAT_EQ(uv.height, c.top - c.bottom);
    }
}

TEST_F(UIMainPanelTest, AHiddenReadingViewLeavesTheMenuAlone)
{
    panel->ShowMenu();
    panel->SendMsg(std::make_shared<MsgBaseUI>(ChannelUI::UIShowRead, false));
    // Long enough for the fade to have finished if the message had wrongly started one.
    RunFor(0.5);
    EXPECT_TRUE(panel->ISDisplay());
}

TEST_F(UIMainPanelTest, TheLoginButtonLogsInThroughThePlatform)
{
    panel->ShowMenu();
    panel->mBtnLogin->Press();
    panel->mBtnLogin->Press();
    // Just one login for two presses, and none from ShowMenu: unlike the MenuCreateShow message,
    // it does not ask the platform by itself.
    EXPECT_EQ(platform->logins, 1);
}

TEST_F(UIMainPanelTest, DestroyingThePanelClearsTheStoredLogin)
{
    LogIn();
    // The logic stays alive here, so the panel has to clear the login on its own account.
    engine::Node::Destroy(panel->GetNode());
    RunFrames(1);
    EXPECT_FALSE(GlobalGameConfig::Instance().IsLogin());
}
