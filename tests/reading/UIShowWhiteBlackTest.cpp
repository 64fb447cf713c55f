// The plain white or black screen: it comes and goes by the node's own
// background, the reading screen types lines on it, a tap finishes them,
// and fast reading shows and hides it at once. A picture of the white
// screen with its line goes to test-artifacts/reading/.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "framework/Prefabs.h"
#include "reading/TypewriterText.h"
#include "reading/UIEffect.h"
#include "reading/UIShowWhiteBlack.h"
#include "story/StoryEnums.h"
#include "tests/reading/SceneEffectsFixture.h"

namespace {

// The tests reach the white or black screen by two routes: they call ShowEffect and ShowText on it
// directly, or they send a whole node to the reading screen, which passes it on. Line builds such
// a node, and its bgfile decides whether the screen comes, stays or goes. Coming and going are
// fades, so the tests let time pass before they ask IsShown(). The typed line has a state of its
// own, read through Showing(), and it ends by a tap, by ShowDone() or by the next ShowEffect,
// which drops it.
JConInfo Line(int conid, const std::string& bg, int length = 20)
{
    JConInfo con;
    con.conid = conid;
    con.type = static_cast<int>(eConType::Aside0);
    std::string text;
    // The length counts characters and not bytes: each turn adds one character, which takes three
    // bytes in UTF-8, so text.size() would be the wrong value for TextLength.
    for (int i = 0; i < length; ++i)
        text += "雾";
    con.SetCont(text);
    con.ShowText = text;
    con.TextLength = length;
    con.bginfo.bgfile = bg;
    return con;
}

// The sum of the red, green and blue differences, from 0 for equal colours to 765 between black
// and white. Alpha is left out.
int Distance(engine::Color32 a, engine::Color32 b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class UIShowWhiteBlackTest : public effecttest::SceneEffectsTest {
protected:
    void SetUp() override
    {
        SceneEffectsTest::SetUp();
        UIRead::RegisterDefaultPrefab();
        auto* node = Prefabs::Instantiate(UIRead::PREFAB, canvasNode);
        ASSERT_NE(node, nullptr);
        read = node->GetComponent<UIRead>();
        screen = UIShowWhiteBlack::CreateOnReadScreen(read);
        ASSERT_EQ(read->mWhiteBlackEffect, screen);
        RunFrames(1);
        // The reading screen is opened by its message before a test sends any contents to it.
        sender->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        RunFrames(1);
    }
    void Show(const JConInfo& con)
    {
        auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIReadingContent);
        msg->Con = con;
        Send(std::static_pointer_cast<MsgBase>(msg));
        RunFrames(1);
    }
    UIRead* read = nullptr;
    UIShowWhiteBlack* screen = nullptr;
};

TEST_F(UIShowWhiteBlackTest, ComesAndGoesByTheNodesOwnBackground)
{
    struct Step {
        const char* bg;
        bool shown;
        engine::Color back;
        engine::Color text;
    };
    // Read from the screen itself, so the table follows whatever colour the screen uses for text
    // on black.
    const engine::Color nearWhite = screen->mColorTextWhite;
    // Each step starts from the state the one before left, which is what gives "follow" its
    // meaning: after "black" it stays black, after "white" it stays white, and after a picture it
    // stays hidden. The colours in the hidden rows are not compared.
    for (const auto& s : std::initializer_list<Step> {
             { "black", true, engine::Color::Black(), nearWhite },
             { "follow", true, engine::Color::Black(), nearWhite },
             { "white", true, engine::Color::White(), engine::Color::Black() },
             { "follow", true, engine::Color::White(), engine::Color::Black() },
             { "bg/office_rain.png", false, engine::Color::White(), engine::Color::Black() },
             { "follow", false, engine::Color::White(), engine::Color::Black() },
             { "", false, engine::Color::White(), engine::Color::Black() },
         }) {
        SCOPED_TRACE(s.bg);
        screen->ShowEffect(Line(1, s.bg));
        // Longer than the quarter-second fade, so IsShown() is asked after the fade has ended.
        RunFor(0.3);
        EXPECT_EQ(screen->IsShown(), s.shown);
        // Comparing red alone is enough to tell the dark colours from the light ones used here.
        if (s.shown) {
            EXPECT_EQ(screen->mIVBack->GetColor().r, s.back.r);
            EXPECT_EQ(screen->mTVCont->GetColor().r, s.text.r);
        }
    }
    // Only the main background text counts, not the alternative one.
    JConInfo other = Line(2, "bg/hall.png");
    other.bginfo.bgfile2 = "black";
    // The screen is asked for first, so that staying hidden cannot pass just because nothing was
    // ever shown. If bgfile2 counted, the second call would keep the black screen up.
    screen->ShowEffect(Line(3, "black"));
    screen->ShowEffect(other);
    RunFor(0.3);
    EXPECT_FALSE(screen->IsShown());
}

TEST_F(UIShowWhiteBlackTest, TheReadingScreenTypesOnItAndATapFinishesTheLine)
{
    // Forty characters are enough for the line to be still typing when the first tap comes 0.3 s
    // later.
    auto con = Line(7, "black", 40);
    Show(con);
    ASSERT_TRUE(screen->IsShown());
    EXPECT_TRUE(screen->Showing());
    EXPECT_FALSE(read->ISRunningText()) << "the text panel stays empty";
    EXPECT_FALSE(read->mPanelCont->ActiveSelf());
    // The label holds the whole line from the start, while it is still being typed. Whether typing
    // goes on is told by Showing() and not by the text.
    EXPECT_EQ(screen->mTVCont->Text(), con.ShowText);
    RunFor(0.3);
    read->OnNextClick();
    EXPECT_FALSE(screen->Showing()) << "the tap finished the line";
    EXPECT_EQ(NextContents(), 0) << "finishing is not reading on";
    RunFor(0.3);
    // With the line finished, the same tap now asks for the next contents, so the count goes from
    // 0 to 1.
    read->OnNextClick();
    EXPECT_EQ(NextContents(), 1);

    // The next node with a picture hides the screen and types in the text panel.
    Show(Line(8, "bg/office_rain.png"));
    RunFor(0.3);
    EXPECT_FALSE(screen->IsShown());
    EXPECT_TRUE(read->ISRunningText());
    EXPECT_TRUE(read->mPanelCont->ActiveSelf());
}

TEST_F(UIShowWhiteBlackTest, ANewScreenDropsTheLineBeforeWithoutItsCompletion)
{
    int completed = 0;
    screen->ShowEffect(Line(1, "white"));
    screen->ShowText("第一句话还没有打完", 5).OnComplete([&] { ++completed; });
    // Half a second is too short for this line to finish, so the next ShowEffect meets it in the
    // middle of typing.
    RunFor(0.5);
    screen->ShowEffect(Line(2, "black"));
    EXPECT_FALSE(screen->Showing());
    EXPECT_TRUE(screen->mTVCont->Text().empty());
    // A dropped line must not report completion, or whoever waits for it would go on as if it had
    // been read.
    EXPECT_EQ(completed, 0);
    screen->ShowText("第二句", 1).OnComplete([&] { ++completed; });
    screen->ShowDone();
    EXPECT_EQ(completed, 1);
    // The completion runs once per line: a second ShowDone() finds nothing left to finish, and the
    // count stays 1.
    screen->ShowDone();
    EXPECT_EQ(completed, 1);
}

TEST_F(UIShowWhiteBlackTest, FadesInAQuarterSecondAndAtOnceInFastReading)
{
    screen->ShowEffect(Line(1, "white"));
    RunFrames(2);
    ASSERT_NE(screen->FadeGroup(), nullptr);
    EXPECT_LT(screen->FadeGroup()->Alpha(), 1.0f);
    // The extra 0.05 s carries the run past the end of the fade, where alpha must be exactly 1.
    RunFor(UIShowWhiteBlack::FADE_SECONDS + 0.05);
    EXPECT_EQ(screen->FadeGroup()->Alpha(), 1.0f);
    screen->ShowEffect(Line(2, "bg/a.png"));
    RunFor(UIShowWhiteBlack::FADE_SECONDS + 0.05);
    EXPECT_FALSE(screen->IsShown());

    // The reading state is static, so ShowEffect sees it without being told. It is switched only
    // after the normal fades have been measured.
    UIRead::mReadState = eReadingState::Fast;
    screen->ShowEffect(Line(3, "black"));
    // The same two frames that left alpha below 1 in normal reading now reach it in full.
    RunFrames(2);
    EXPECT_EQ(screen->FadeGroup()->Alpha(), 1.0f);
    screen->ShowEffect(Line(4, "bg/a.png"));
    RunFrames(2);
    EXPECT_FALSE(screen->IsShown());
}

TEST_F(UIShowWhiteBlackTest, PictureOfTheWhiteScreenWithItsLineAndOfATransitionHalfWay)
{
    // The pixel positions checked below hold for this screen size only.
    ui().SetScreenSize(1280, 720);
    auto* effect = UIEffect::Create(canvasNode);
    RunFrames(1);
    auto shot = [&](const std::string& name) {
        engine::SoftwareRenderTarget target(engine::SoftwareRenderTarget::eAttach::OnDemand);
        EXPECT_TRUE(target.Ok());
        target.Render();
        auto picture = target.Capture();
        std::filesystem::path dir = std::filesystem::current_path() / "test-artifacts" / "reading";
        std::filesystem::create_directories(dir);
        // A failed capture is returned as null, and the ASSERT_TRUE at the caller then stops the
        // test before any pixel is read.
        if (picture) {
            EXPECT_TRUE(picture->SavePNG((dir / name).string()).Ok());
        }
        return picture;
    };

    // Built with no text, because the real line is filled in below. Its TextLength of 15 counts
    // the two punctuation marks too.
    auto con = Line(9, "white", 0);
    const std::string text = "钟楼里一片雪白，什么也看不见。";
    con.SetCont(text);
    con.ShowText = text;
    con.TextLength = 15;
    Show(con);
    RunFor(1.5);
    auto white = shot("white_screen_with_text.png");
    ASSERT_TRUE(white);
    // White all round, dark ink in the middle where the line is.
    EXPECT_LT(Distance(white->GetPixel(40, 40), { 255, 255, 255, 255 }), 10);
    // The window is 880 by 120 pixels, or 105,600 in all. A pixel counts as ink when it is within
    // 200 of black, which takes in dark glyph edges but not the white ground at 765, and 500 such
    // pixels are under half a percent of the window.
    int ink = 0;
    for (int y = 300; y < 420; ++y)
        for (int x = 200; x < 1080; ++x)
            ink += Distance(white->GetPixel(x, y), { 0, 0, 0, 255 }) < 200;
    EXPECT_GT(ink, 500) << "the line is typed in black on the white screen";

    MsgUIEffect over(ChannelUI::UIShowEffectOver);
    over.Type = static_cast<int>(eOverType::TYPE_BLACK_SLOW);
    Send(over);
    // Stops the transition in the middle, with the white screen still underneath it.
    RunFor(UIEffect::EFFECT_TIME / 2);
    auto half = shot("transition_black_half_way.png");
    ASSERT_TRUE(half);
    // Half-way to black over white: a mid grey.
    int grey = half->GetPixel(40, 40).r;
    // Half of 255 is about 128. The range around it leaves room for the frame that does not fall
    // exactly on the half.
    EXPECT_GT(grey, 90);
    EXPECT_LT(grey, 165);
    EXPECT_TRUE(effect->ISDisplay());
}

} // namespace
