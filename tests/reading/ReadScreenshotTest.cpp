// The reading screen drawn for real: the screen's own template and built-in
// pictures, a background answered as the controller would, a speaker, a line
// typed out part way and complete, and the choice panel over it, all through
// the software renderer. The pictures go to test-artifacts/reading/ for a
// person to look at; the checks look for ink where each part must show and
// for none where it must not, never at exact pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/media/BuiltinPictures.h"
#include "engine/media/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/SoftwareRenderTarget.h"
#include "engine/ui/Utf8.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIRectSize.h"
#include "reading/OptionCountDown.h"
#include "reading/ToggleImageHelper.h"
#include "reading/TypewriterText.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "tests/reading/ScreenProbe.h"
#include "story/StoryEnums.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

constexpr const char* kBackground = "Read/main_interface_bg";
constexpr const char* kBackgroundPath = "bg/office_rain.png";
constexpr const char* kLineText = "雨夜的钟声响了三下，书房的门却从里面锁上了。管家说他整晚都在厨房，可他的鞋底沾着花园里的泥。";

using namespace screenprobe;

// Which pixels of a character's cell a glyph inked.
std::vector<bool> InkPattern(const Texture& before, const Texture& after, Rect r)
{
    std::vector<bool> bits;
    for (int y = int(r.y); y < int(r.YMax()); ++y)
        for (int x = int(r.x); x < int(r.XMax()); ++x)
            bits.push_back(Distance(before.GetPixel(x, y), after.GetPixel(x, y)) > 60);
    return bits;
}

class ReadScreenshotTest : public paneltest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
#ifndef DS_UI_ASSETS
        // Tests run in the build folder, where the picture generator writes.
        BuiltinPictures::SetAssetsFolder((std::filesystem::current_path() / "assets").string());
#endif
        ASSERT_TRUE(BuiltinPictures::Exists(kBackground)) << "no built-in pictures in " << BuiltinPictures::AssetsFolder();
        UIRead::mReadState = eReadingState::Normal;
        UIRead::RegisterDefaultPrefab();
        UIOption::RegisterDefaultPrefab();
        // In the order the client stacks them: the choice over the reading screen.
        Node* readNode = Prefabs::Instantiate(UIRead::PREFAB, canvasNode);
        Node* optionNode = Prefabs::Instantiate(UIOption::PREFAB, canvasNode);
        ASSERT_TRUE(readNode && optionNode);
        read = readNode->GetComponent<UIRead>();
        option = optionNode->GetComponent<UIOption>();
        ASSERT_TRUE(read && option);
        source = Node::Create("LogicRead")->AddComponent<BackgroundSource>();
        ui().SetScreenSize(1280, 720);
        RunFrames(1);
        source->SendMsg(MsgBaseUI(ChannelUI::UIShowRead));
        RunFor(0.5);
    }
    void TearDown() override
    {
        UIRead::mReadState = eReadingState::Normal;
        PanelTest::TearDown();
    }

    static JConInfo Line()
    {
        JConInfo con;
        con.conid = 301;
        con.chapterid = 12;
        con.type = static_cast<int>(eConType::Dialogue1);
        con.SetCont(kLineText);
        con.ShowText = kLineText;
        con.TextLength = int(utf8::Utf16Length(kLineText));
        con.roleid = 5;
        con.roledata.say.roleid = 5;
        con.roledata.say.name = "林警官";
        con.bginfo.SetBgFile(kBackgroundPath);
        return con;
    }

    // Reads `con` as the reader sees it: the background alone first (to tell
    // what is drawn over it), the line part way, then all of it.
    void ReadLine(const JConInfo& con, const std::string& prefix)
    {
        // Drawn every frame, so only what changes is repainted, as in a window.
        kept = std::make_unique<SoftwareRenderTarget>();
        read->ChangeBGTexture(BuiltinPictures::GetTexture(kBackground), kBackgroundPath);
        RunFrames(1);
        blank = Shot(prefix + "_background.png");
        auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIReadingContent);
        msg->Con = con;
        source->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        RunFor(0.8);
        ASSERT_TRUE(read->ISRunningText());
        partWay = Shot(prefix + "_typing_part_way.png");
        RunFor(con.TextLength * 0.05);
        ASSERT_FALSE(read->ISRunningText());
        // The choice's options become pickable after a second.
        RunFor(1.1);
        complete = Shot(prefix + "_typed.png");
        ASSERT_TRUE(blank && partWay && complete);
        // A hundred frames of small repaints leave the picture one full drawing
        // makes, up to the rounding of pictures cut at a repainted edge.
        auto repainted = kept->Capture();
        ASSERT_TRUE(repainted);
        EXPECT_EQ(CountPixels(*complete, { 0, 0, 1280, 720 }, [&](int x, int y) {
            return Distance(repainted->GetPixel(x, y), complete->GetPixel(x, y)) > 48;
        }), 0) << "nothing stale is left from earlier frames";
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
    const DrawItem* ItemOf(const Graphic* graphic)
    {
        for (auto& item : ui().DrawList())
            if (item.graphic == graphic)
                return &item;
        return nullptr;
    }

    UIRead* read = nullptr;
    UIOption* option = nullptr;
    BackgroundSource* source = nullptr;
    std::unique_ptr<SoftwareRenderTarget> kept;
    std::shared_ptr<Texture> blank, partWay, complete;
};

} // namespace

TEST_F(ReadScreenshotTest, ALineIsTypedOverThePictureUnderItsSpeaker)
{
    ReadLine(Line(), "dialogue");
    if (HasFatalFailure())
        return;

    // The picture fills the screen: its dark blue, not the empty screen's black.
    EXPECT_EQ(read->mIVBack->GetTexture(), BuiltinPictures::GetTexture(kBackground));
    Rect upperHalf { 0, 0, 1280, 360 };
    EXPECT_GT(CountPixels(*blank, upperHalf, [&](int x, int y) { return Distance(blank->GetPixel(x, y), { 0, 0, 0, 255 }) > 30; }),
        1280 * 360 / 2) << "the background picture is drawn";

    // The speaker's name is inked on its box.
    ASSERT_TRUE(read->mIVRoleBack->GetNode()->ActiveInHierarchy());
    Rect box = ScreenRect(read->mIVRoleBack->GetNode());
    Rect name = ScreenRect(read->mTVRoleName->GetNode());
    Color32 boxColor = complete->GetPixel(int(box.x + 4), int(box.y + 4));
    EXPECT_GT(CountInk(*partWay, name, boxColor), 300) << "林警官 is drawn";
    EXPECT_GE(name.x, box.x - 1);
    EXPECT_LE(name.XMax(), box.XMax() + 1);

    // Part way the text box holds the start of the line; complete, all of it.
    Label* text = read->mTVCont;
    Rect textBox = ScreenRect(text->GetNode());
    int inkPartWay = CountChanged(*blank, *partWay, textBox);
    int inkComplete = CountChanged(*blank, *complete, textBox);
    EXPECT_GT(inkPartWay, 500) << "typing shows the first characters";
    EXPECT_LT(inkPartWay, inkComplete * 6 / 10) << "part way shows less than the whole line";
    ASSERT_GE(text->LineCount(), 2);
    const DrawItem* item = ItemOf(text);
    ASSERT_NE(item, nullptr);
    const auto& chars = text->Characters();
    Rect lastCell = item->toScreen.ApplyBounds(chars.back().box);
    EXPECT_EQ(CountBrighter(*blank, *partWay, lastCell), 0) << "the line's end is not typed yet";
    EXPECT_GT(CountBrighter(*blank, *complete, lastCell), 20) << "the line's end is typed";
    // Nothing spills out of the text panel.
    Rect panel = ScreenRect(read->mPanelCont);
    Rect belowPanel { 0, panel.YMax() + 2, 1280, 720 - panel.YMax() - 2 };
    EXPECT_EQ(CountChanged(*blank, *complete, belowPanel), 0);

    // Chinese glyphs, not boxes: the font has every character, and distinct
    // characters leave distinct ink (missing glyphs would all be one box).
    std::set<char32_t> seen;
    std::set<std::vector<bool>> patterns;
    for (const LabelChar& c : chars) {
        EXPECT_TRUE(text->GetFont()->HasGlyph(c.code)) << "U+" << std::hex << uint32_t(c.code);
        if (c.code < 0x4E00 || !seen.insert(c.code).second || seen.size() > 12)
            continue;
        Rect cell = item->toScreen.ApplyBounds(c.box);
        auto pattern = InkPattern(*blank, *complete, cell);
        EXPECT_GT(std::count(pattern.begin(), pattern.end(), true), 30) << "U+" << std::hex << uint32_t(c.code);
        patterns.insert(pattern);
    }
    EXPECT_EQ(patterns.size(), std::min<size_t>(seen.size(), 12)) << "every character has its own glyph";
}

TEST_F(ReadScreenshotTest, AChoiceShowsItsOptionsAboveTheTextPanel)
{
    auto con = Line();
    con.optype = static_cast<int>(eOptionType::OPT_TYPE_SINGLE);
    con.optionlist = { { 3011, "先去书房看看", 0 }, { 3012, "留在客厅问管家", 0 }, { 3013, "到花园里找脚印", 0 } };
    ReadLine(con, "choice");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(option->Options().size(), 3u);

    Rect screen { 0, 0, 1280, 720 };
    Rect textBox = ScreenRect(read->mTVCont->GetNode());
    Rect nameBox = ScreenRect(read->mIVRoleBack->GetNode());
    std::vector<Rect> placed;
    for (ToggleImageHelper* helper : option->Options()) {
        Node* node = helper->GetNode();
        SCOPED_TRACE(helper->mOption.title);
        Rect r = ScreenRect(node);
        EXPECT_EQ(r.Intersect(screen), r) << "on screen";
        EXPECT_FALSE(r.Overlaps(textBox)) << "clear of the typed text";
        EXPECT_FALSE(r.Overlaps(nameBox)) << "clear of the speaker";
        for (const Rect& other : placed)
            EXPECT_FALSE(r.Overlaps(other)) << "options do not overlap";
        placed.push_back(r);

        // The reading screen's tap area lies under the option, never over it.
        auto hits = ui().RaycastAll(r.Center());
        ASSERT_FALSE(hits.empty());
        EXPECT_TRUE(IsUnder(hits.front()->GetNode(), node)) << "a tap on the option reaches it";

        // Its text is drawn, and readable on its own background.
        Rect label = ScreenRect(helper->mTVCont->GetNode());
        Color32 optionBack = complete->GetPixel(int(r.x + 14), int(r.Center().y));
        EXPECT_GT(CountChanged(*partWay, *complete, r), 2000) << "the option's box is drawn";
        EXPECT_GT(CountInk(*complete, label, optionBack), 400) << "the option's text stands out from its background";
    }
    // The typed line stays whole under the choice.
    EXPECT_GT(CountChanged(*blank, *complete, textBox), 5000);
}

// A 15-second choice: the clock shows the whole seconds left, its red sweep
// stays inside the round face as it empties, and no option covers it.
TEST_F(ReadScreenshotTest, ATimedChoiceShowsTheSecondsLeftInsideItsDial)
{
    auto con = Line();
    con.optype = static_cast<int>(eOptionType::OPT_TYPE_SINGLE);
    con.optime = 15;
    con.optionlist = { { 3011, "先去书房看看", 0 }, { 3012, "留在客厅问管家", 0 }, { 3013, "到花园里找脚印", 0 },
        { 3014, "什么也不做", 0 } };
    ReadLine(con, "timed");
    if (HasFatalFailure())
        return;
    OptionCountDown* clock = option->mCountDownHelper;
    ASSERT_NE(clock, nullptr);
    ASSERT_TRUE(clock->IsRunning());
    Rect dial = ScreenRect(clock->mIVRedBack->GetNode());
    Rect face = ScreenRect(clock->GetNode()->Find("IVRim"));
    for (ToggleImageHelper* helper : option->Options())
        EXPECT_FALSE(ScreenRect(helper->GetNode()).Overlaps(face)) << helper->mOption.title << " covers the clock";

    auto isRed = [](Color32 c) { return c.r > c.g + 70 && c.r > c.b + 70; };
    const Vec2 centre = dial.Center();
    const float radius = dial.width / 2;
    int previousRed = 1 << 30;
    for (int left : { 10, 5, 1 }) {
        SCOPED_TRACE(left);
        // Half a second into the shown second.
        RunFor(clock->SecondsLeft() - (left - 0.5f));
        EXPECT_EQ(clock->mTVSeconds->Text(), std::to_string(left));
        auto shot = Shot("timed_" + std::to_string(left) + "s_left.png");
        ASSERT_TRUE(shot);
        EXPECT_GT(CountInk(*shot, ScreenRect(clock->mTVSeconds->GetNode()), shot->GetPixel(int(centre.x), int(face.y + 8))), 30)
            << "the digits are drawn";
        Rect around { face.x - 20, face.y - 20, face.width + 40, face.height + 40 };
        int inside = 0, outside = 0;
        CountPixels(*shot, around, [&](int x, int y) {
            if (!isRed(shot->GetPixel(x, y)))
                return false;
            float dx = x + 0.5f - centre.x, dy = y + 0.5f - centre.y;
            (std::sqrt(dx * dx + dy * dy) <= radius + 1.5f ? inside : outside) += 1;
            return true;
        });
        EXPECT_EQ(outside, 0) << "the sweep stays inside the dial";
        EXPECT_GT(inside, 0) << "the sweep shows the time left";
        EXPECT_LT(inside, previousRed) << "the sweep empties";
        previousRed = inside;
    }
}

// The reading text is the screen's width less 400 and widens with the window.
TEST_F(ReadScreenshotTest, TheTextIsTheScreensWidthLessFourHundred)
{
    for (auto [w, h] : std::initializer_list<std::pair<int, int>> { { 1280, 720 }, { 2560, 1080 } }) {
        ui().SetScreenSize(w, h);
        RunFrames(1);
        ReadLine(Line(), "width_" + std::to_string(w));
        if (HasFatalFailure())
            return;
        const float screen = UIRectSize::Of(read->GetNode()).x;
        EXPECT_FLOAT_EQ(read->mTVCont->GetNode()->Rect().sizeDelta.x, screen - UIRead::TEXT_SIDE_MARGIN) << w;
        Rect text = ScreenRect(read->mTVCont->GetNode());
        EXPECT_NEAR(text.width, w * (screen - UIRead::TEXT_SIDE_MARGIN) / screen, 2) << w;
        EXPECT_LE(text.XMax(), ScreenRect(read->mPanelCont).XMax()) << "the text stays inside its panel";
    }
}

namespace {
// Relative luminance of an sRGB colour.
double Luminance(Color32 c)
{
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }
}

// Narration and dialogue alike are read on a dark backdrop: on the brightest
// of the sample story's backgrounds the text keeps at least 4.5:1 against
// the brightest pixels around it. A line without a named speaker has no plate.
TEST_F(ReadScreenshotTest, EveryLineIsLegibleOnTheBrightestBackground)
{
    std::shared_ptr<Texture> brightest;
    double brightestLuminance = -1;
    std::string brightestName;
    const auto folder = std::filesystem::current_path() / "assets" / "CS" / "FilesCache" / "bg";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        auto loaded = Texture::LoadFile(entry.path().string());
        ASSERT_TRUE(loaded) << entry.path();
        const Texture& t = *loaded.Value();
        double sum = 0;
        for (int y = 0; y < t.Height(); y += 4)
            for (int x = 0; x < t.Width(); x += 4)
                sum += Luminance(t.GetPixel(x, y));
        double mean = sum / ((t.Height() / 4.0) * (t.Width() / 4.0));
        if (mean > brightestLuminance) {
            brightestLuminance = mean;
            brightest = loaded.Value();
            brightestName = entry.path().filename().string();
        }
    }
    ASSERT_TRUE(brightest) << "no sample backgrounds in " << folder;
    read->ChangeBGTexture(brightest, "bg/brightest");
    RunFor(1.2);

    for (auto type : { eConType::Aside0, eConType::Dialogue1, eConType::Reply201 }) {
        SCOPED_TRACE(std::to_string(static_cast<int>(type)) + " on " + brightestName);
        auto con = Line();
        con.conid = 400 + static_cast<int>(type);
        con.type = static_cast<int>(type);
        con.bginfo.SetBgFile("bg/brightest");
        if (type == eConType::Reply201) {
            // A remark with characters on stage but no one named speaking it.
            con.roleid = 0;
            con.roledata.say = {};
            JRoleInfo standing;
            standing.roleid = 6;
            con.roledata.to = { standing };
        }
        auto msg = std::make_shared<MsgUIOption>(ChannelUI::UIReadingContent);
        msg->Con = con;
        source->SendMsg(std::static_pointer_cast<MsgBase>(msg));
        RunFor(con.TextLength * 0.05 + 1.0);
        ASSERT_FALSE(read->ISRunningText());
        EXPECT_EQ(read->mIVRoleBack->GetNode()->ActiveInHierarchy(), type == eConType::Dialogue1) << "a plate only with a name";
        auto withText = Shot("legible_" + std::to_string(static_cast<int>(type)) + ".png");
        read->mTVCont->SetText("");
        RunFrames(1);
        auto behind = Shot("legible_" + std::to_string(static_cast<int>(type)) + "_behind.png");
        ASSERT_TRUE(withText && behind);

        Rect box = ScreenRect(read->mTVCont->GetNode());
        std::vector<double> ink, around;
        CountPixels(*withText, box, [&](int x, int y) {
            Color32 a = withText->GetPixel(x, y), b = behind->GetPixel(x, y);
            around.push_back(Luminance(b));
            if (Distance(a, b) > 150)
                ink.push_back(Luminance(a));
            return false;
        });
        ASSERT_GT(ink.size(), 500u) << "the line is drawn";
        std::sort(ink.begin(), ink.end());
        std::sort(around.begin(), around.end());
        // The glyphs' cores (the upper half of the inked pixels by brightness:
        // the text is lighter than its backdrop) against the brightest 5% of
        // what lies around them.
        const double text = ink[ink.size() * 3 / 4];
        const double back = around[around.size() * 95 / 100];
        EXPECT_GE(Contrast(text, back), 4.5) << "text " << text << " around " << back;
    }
}
