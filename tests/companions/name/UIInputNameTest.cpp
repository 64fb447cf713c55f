// The naming panel on the headless UI: the proposal, the code-point limit
// with Chinese text, IME typing, the empty-name toast and who closes it.
#include <gtest/gtest.h>

#include "companions/name/UIInputName.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "framework/Prefabs.h"
#include "tests/framework/PanelTest.h"
#include "tests/startup/update/UpdateFixture.h"

namespace {

// Drives UIInputName by bus messages and simulated taps, typing and pauses, then checks its
// answers. Ask sends a request whose callbacks write to the fixture: confirmed names are appended
// to names and closes are counted in closed, while Toasts reads the toasts caught on the bus. One
// panel serves a whole test, so a second Ask reconfigures the panel the first one opened. The
// trimming and length rule of CutName is tested on its own, without a panel.
class Sender : public LogicBase { };

class UIInputNameTest : public paneltest::PanelTest {
protected:
    // The prefab is registered before Instantiate, which looks it up by name. The catcher is in
    // place before the first frame and before any request, so no toast of a test is missed.
    void SetUp() override
    {
        PanelTest::SetUp();
        UIInputName::RegisterDefaultPrefab();
        panel = Prefabs::Instantiate(UIInputName::PREFAB, canvasNode)->GetComponent<UIInputName>();
        auto* logic = engine::Node::Create("Logic");
        sender = logic->AddComponent<Sender>();
        toasts = logic->AddComponent<testkit::Catcher<UIBase>>(std::vector<uint16_t> { ChannelUI::UIShowToast });
        RunFrames(1);
    }

    std::shared_ptr<MsgUIInputName> Ask(eInputType type, std::string text)
    {
        auto ask = std::make_shared<MsgUIInputName>();
        ask->Type = static_cast<int>(type);
        ask->Text = std::move(text);
        // Both callbacks capture the fixture and accumulate over all requests of a test, so the
        // tests can compare totals to see that an answer did not come twice.
        ask->ActionSure = [this](std::string name) { names.push_back(std::move(name)); };
        ask->ActionClose = [this] { ++closed; };
        sender->SendMsg(ask);
        RunFrames(1);
        return ask;
    }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> out;
        for (auto* t : toasts->All<MsgUIToast>(ChannelUI::UIShowToast))
            out.push_back(t->Text);
        return out;
    }
    // Waiting before the tap lets Sure be called repeatedly and be accepted each time. A bare Tap
    // right after it still falls within the guard, which is how the double tap is produced below.
    void Sure()
    {
        RunFor(1.1); // past the button's click guard
        Tap(panel->mBtnSure->GetNode());
    }

    UIInputName* panel = nullptr;
    Sender* sender = nullptr;
    testkit::Catcher<UIBase>* toasts = nullptr;
    std::vector<std::string> names;
    int closed = 0;
};

TEST(UIInputNameCutTest, TrimsAndCountsCodePoints)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A blank inside the name is kept and counts as a character: in the 张 row, 张, the blank and 三
    // to 八 make eight, so the second blank and 九 fall away. Latin letters weigh the same as
    // Chinese ones, three plus five in the abc row.
    for (auto [in, out] : std::initializer_list<Case> {
             { "  炽念 ", "炽念" },
             { "一二三四五六七八九十", "一二三四五六七八" },         // 30 bytes: cut by characters, not bytes
             { "　全角空格　", "全角空格" },                           // full-width blanks
             { "abc一二三四五六", "abc一二三四五" },
             { "😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀" },               // four bytes each
             { "张 三四五六七八 九", "张 三四五六七八" },               // the cut leaves no blank at the end
             { "   ", "" },
             { "", "" },
         })
        EXPECT_EQ(UIInputName::CutName(in), out) << in;
}

TEST_F(UIInputNameTest, ALeadsNameHasNoCloseAndASlotNameHasOne)
{
    Ask(eInputType::TYPE_SETROLENAME, "  炽念 ");
    ASSERT_TRUE(panel->ISDisplay());
    EXPECT_EQ(panel->mIFInput->Text(), "炽念");
    EXPECT_EQ(panel->mTVPlaceholder->Text(), "请输入你的名字");
    EXPECT_FALSE(panel->mBtnClose->GetNode()->ActiveSelf());

    // The panel is still open from the first request, so this also checks that the placeholder and
    // the close button are set anew for each type.
    Ask(eInputType::TYPE_SETSTORENAME, "窗外的灯一盏一盏地灭了，只剩下街角那一盏");
    EXPECT_EQ(panel->mIFInput->Text(), "窗外的灯一盏一盏") << "the proposal is the first 8 characters of the line";
    EXPECT_EQ(panel->mTVPlaceholder->Text(), "请输入存档名称");
    EXPECT_TRUE(panel->mBtnClose->GetNode()->ActiveSelf());
    Tap(panel->mBtnClose->GetNode());
    RunFor(0.5); // the fade
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(names.empty());
}

TEST_F(UIInputNameTest, TypingThroughTheImeIsCutToEightCharactersWhenEditingEnds)
{
    Ask(eInputType::TYPE_SETROLENAME, "");
    Tap(panel->mIFInput->GetNode());
    ASSERT_TRUE(panel->mIFInput->IsFocused());
    auto& events = engine::EventSystem::Instance();
    events.InjectComposition("bei", 3);
    RunFrames(1);
    EXPECT_EQ(panel->mIFInput->Text(), "") << "a composition is not text yet";
    // The committed text starts with a blank, yet the expected log line has none, so the value is
    // trimmed by the time it is logged. All eleven characters are still there at this point.
    events.InjectText(" 北京市海淀区中关村大街");
    RunFrames(1);
    EXPECT_TRUE(log.Contains("onValueChanged 北京市海淀区中关村大街"));
    // Enter ends the edit. The log line still carries the eleven characters and only the field
    // afterwards holds eight, so the cut must not move into onValueChanged.
    events.InjectKey(engine::eKey::Enter);
    RunFrames(1);
    EXPECT_FALSE(panel->mIFInput->IsFocused());
    EXPECT_TRUE(log.Contains("onEndEdit 北京市海淀区中关村大街"));
    EXPECT_EQ(panel->mIFInput->Text(), "北京市海淀区中关");
    Sure();
    EXPECT_EQ(names, std::vector<std::string> { "北京市海淀区中关" });
}

TEST_F(UIInputNameTest, AnEmptyNameIsRefusedAndTheOwnerClosesThePanel)
{
    Ask(eInputType::TYPE_SETSTORENAME, "");
    // SetText bypasses typing and the end of an edit, so the check has to happen on confirming.
    // Three blanks trim to nothing, which gives a toast and no call of ActionSure.
    panel->mIFInput->SetText("   ");
    Sure();
    EXPECT_TRUE(names.empty());
    ASSERT_FALSE(Toasts().empty());
    EXPECT_EQ(Toasts().back(), "请输入内容");

    // A name typed without ending the edit counts as it stands, cut; a second
    // tap within the second asks nothing.
    panel->mIFInput->SetText(" 雨夜来客一二三四五六 ");
    Sure();
    Tap(panel->mBtnSure->GetNode());
    EXPECT_EQ(names, std::vector<std::string> { "雨夜来客一二三四" });
    EXPECT_TRUE(panel->ISDisplay()) << "the panel stays until its owner hides it";
    // Refused by the server: the reader may try again.
    Sure();
    // The request stays live after an answer, so the same ActionSure runs again without a new Ask.
    EXPECT_EQ(names.size(), 2u);
    sender->SendMsg(MsgUIInputName::Hide());
    RunFor(0.5);
    EXPECT_FALSE(panel->ISDisplay());
    EXPECT_EQ(closed, 0) << "hiding is not the reader's close";
}

TEST_F(UIInputNameTest, ComingBackToTheClientClosesTheKeyboard)
{
    Ask(eInputType::TYPE_SETROLENAME, "炽念");
    Tap(panel->mIFInput->GetNode());
    ASSERT_TRUE(panel->mIFInput->IsFocused());
    engine::Engine::Instance().SetApplicationPaused(true);
    EXPECT_TRUE(panel->mIFInput->IsFocused());
    // Focus is lost on the return, not on the pause, hence the check between the two calls.
    engine::Engine::Instance().SetApplicationPaused(false);
    EXPECT_FALSE(panel->mIFInput->IsFocused());
}

TEST_F(UIInputNameTest, WithoutAReaderTheLeadIsNamedWithTheProposalOnce)
{
    // The flag is set before the request, so the panel sees it from the start of the wait.
    panel->mAutoAnswer = true;
    Ask(eInputType::TYPE_SETROLENAME, "炽念");
    RunFor(3);
    EXPECT_EQ(names, std::vector<std::string> { "炽念" });
    Ask(eInputType::TYPE_SETSTORENAME, "第一句");
    RunFor(3);
    // The count staying at one covers both rules: the slot request got no answer, and the lead's
    // name was not given again during the further three seconds.
    EXPECT_EQ(names.size(), 1u) << "a slot's name is never made up";
}

} // namespace
