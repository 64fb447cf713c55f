/*
 * Checks the small framework helpers: text formatting, colour parsing, picture lookup, and
 * components that send messages or size themselves when they start. The lookups are called
 * directly, while the components live on nodes and need a frame to run their Start. Where a
 * component sends a message, a probe on the receiving side registers for that one id and stores
 * the payload, so the test can compare what arrived.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "framework/ClickPlaySound.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/EffectAutoFit.h"
#include "framework/UIBridgeBase.h"
#include "framework/UIParticleSystem.h"
#include "framework/UIPictures.h"
#include "tests/framework/PanelTest.h"

using namespace engine;

namespace {

class AudioProbe : public AudioBase {
public:
    std::vector<int> sounds;
    void Start() override
    {
        // Registration happens in Start, so a sound sent before the probe's first frame would not
        // be recorded.
        MsgIds = { ChannelAudio::EffectType };
        RegistMsg(MsgIds);
    }
    // The enum is kept as an int so that a test can compare the numbers that go out with the
    // message.
    void AnalysisMsg(MsgBase& msg) override { sounds.push_back(static_cast<int>(msg.As<MsgData<eSoundType>>().data)); }
};

class BridgeProbe : public ResBase {
public:
    std::vector<IBridgeListener*> listeners;
    void Start() override
    {
        MsgIds = { ChannelRes::AddBridgeListener };
        RegistMsg(MsgIds);
    }
    void AnalysisMsg(MsgBase& msg) override { listeners.push_back(msg.As<MsgData<IBridgeListener*>>().data); }
};

class HelpersTest : public paneltest::PanelTest { };

} // namespace

TEST(DwpoStringTest, DeleteAccountTipNamesTheConfirmation)
{
    EXPECT_EQ(DwpoString::Format(DwpoString::DELETE_ACCOUNT_TIP, 2),
        "删除账号数据是一个不可逆的行为，请进行两次确认你是否需要删除账号数据，当前为第2次确认，是否确认删除？");
    // Both uses of the same placeholder are replaced, not just the first.
    EXPECT_EQ(DwpoString::Format("{0}+{0}", "a"), "a+a");
    // An argument for which the text has no placeholder leaves the text as it is.
    EXPECT_EQ(DwpoString::Format(DwpoString::ME, 1), "我");
}

TEST(DwpoColorTest, NamedColoursAndTextsThatAreNotColours)
{
    struct Case {
        const char* text;
        Color expected;
    };
    for (auto [text, expected] : std::initializer_list<Case> {
             { DwpoColor::C_EB6877, { 0xEB / 255.f, 0x68 / 255.f, 0x77 / 255.f, 1 } },
             { DwpoColor::C_0E0E0E, { 0x0E / 255.f, 0x0E / 255.f, 0x0E / 255.f, 1 } },
             { DwpoColor::C_CB9467, { 0xCB / 255.f, 0x94 / 255.f, 0x67 / 255.f, 1 } },
             { "#GGHHII", Color::Clear() },
             { "", Color::Clear() },
             { "#12345", Color::Clear() },
         }) {
        // A text with digits that are not hex, an empty one and one with five digits instead of
        // six must all come back as Clear rather than as a partly read colour.
        Color c = DwpoColor::GetColor(text);
        // 0xEB is 235, so red should be 235 / 255, about 0.9216; the tolerance is far smaller than
        // one step of 1 / 255.
        EXPECT_NEAR(c.r, expected.r, 1e-6) << text;
        EXPECT_NEAR(c.g, expected.g, 1e-6) << text;
        EXPECT_NEAR(c.b, expected.b, 1e-6) << text;
        EXPECT_NEAR(c.a, expected.a, 1e-6) << text;
    }
}

TEST(UIPicturesTest, ListedNamesAndNumberedFamiliesAreFound)
{
    EXPECT_NE(UIPictures::Find("Read/read_auto_normal_btn"), nullptr);
    EXPECT_NE(UIPictures::Find("Read/ChapterSplash/chapter_cover_title_number12"), nullptr);
    EXPECT_NE(UIPictures::Find("Read/pieces_loading_time3"), nullptr);
    // A numbered name is a family prefix followed by a number, so a letter in its place finds
    // nothing.
    EXPECT_EQ(UIPictures::Find("Read/pieces_loading_timeX"), nullptr);
    EXPECT_EQ(UIPictures::Find("Read/nothing"), nullptr);
    std::set<std::string> names;
    // Inserting a name that is already in the set yields false, which exposes a duplicate entry.
    for (auto& info : UIPictures::All)
        EXPECT_TRUE(names.insert(info.name).second) << "listed twice: " << info.name;
}

TEST_F(HelpersTest, GeneratedPicturesLoadWithTheirBorders)
{
#ifndef DS_UI_ASSETS
    // Skipping returns from the test body, so the loop below does not run without the pictures.
    GTEST_SKIP() << "built without the picture generator";
#endif
    for (auto& info : UIPictures::All) {
        std::string name = info.name;
        // A family is listed under its bare prefix, which names no single picture. Its first
        // number is appended to get one that can be loaded: with first = 0, "p" becomes "p0".
        for (auto& family : UIPictures::Numbered)
            if (name == family.prefix)
                name += std::to_string(family.first);
        auto sprite = UIPictures::Get(name);
        ASSERT_TRUE(sprite) << name;
        EXPECT_EQ(sprite->rect.width, info.width) << name;
        EXPECT_EQ(sprite->rect.height, info.height) << name;
        EXPECT_EQ(sprite->border.left, info.left) << name;
    }
}

TEST_F(HelpersTest, ClickPlaySoundAsksForItsStockSoundOnPointerDown)
{
    auto* audio = Node::Create("Audio")->AddComponent<AudioProbe>();
    Node* button = Node::Create("Button", canvasNode);
    button->Rect().sizeDelta = { 200, 100 };
    button->AddComponent<Image>();
    button->AddComponent<ClickPlaySound>();
    auto* other = Node::Create("Other", canvasNode);
    other->Rect().sizeDelta = { 200, 100 };
    // The buttons are 200 wide and centred 400 apart, so they do not overlap and each tap lands on
    // one of them.
    other->Rect().anchoredPosition = { 400, 0 };
    other->AddComponent<Image>();
    other->AddComponent<ClickPlaySound>()->SoundType = eSoundType::TYPE_DEBRIS_CLICK;
    RunFrames(1);
    Tap(button);
    Tap(other);
    // The untouched default goes out as 4 and TYPE_DEBRIS_CLICK as 6, one message for each tap.
    EXPECT_EQ(audio->sounds, (std::vector<int> { 4, 6 }));
}

TEST_F(HelpersTest, EffectAutoFitSpansTheScreenWidthWithRoomToSpare)
{
    Node* fx = Node::Create("Snow", Node::Create("Menu", canvasNode));
    auto* ps = fx->AddComponent<UIParticleSystem>();
    auto* fit = fx->AddComponent<EffectAutoFit>();
    RunFrames(1);
    EXPECT_EQ(fit->TargetBG, canvasNode);
    EXPECT_EQ(fit->ps, ps);
    // The extra 300 is in canvas units: a canvas 1920 wide gives a shape 2220 wide.
    EXPECT_FLOAT_EQ(ps->shapeScale.x, ui().CanvasSize().x + 300);
    RunFor(1);
    EXPECT_GT(ps->LiveCount(), 0u);
}

TEST_F(HelpersTest, BridgePanelSubscribesWhenItStarts)
{
    // The probe must be registered by the time the panel announces itself. Both start within the
    // same frame, so the probe is created first.
    auto* bridge = Node::Create("Bridge")->AddComponent<BridgeProbe>();
    auto* panel = Node::Create("Panel", canvasNode)->AddComponent<UIBridgeBase>();
    RunFrames(1);
    ASSERT_EQ(bridge->listeners.size(), 1u);
    // The message carries the IBridgeListener base pointer, whose address may differ from the
    // panel's own, hence the cast.
    EXPECT_EQ(bridge->listeners[0], static_cast<IBridgeListener*>(panel));
    EXPECT_TRUE(panel->NotchAdapted());
}
