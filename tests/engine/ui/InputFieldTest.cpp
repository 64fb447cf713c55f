/*
 * Drives a text field with injected text, keys, compositions and taps, and checks its text, its
 * label and its listeners. Injected events wait until frames run, and several of them may be
 * handled in order within one frame. SetUp wires the label and the listeners, which collect into
 * changes and ended for the tests to compare.
 */
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "tests/engine/ui/UITest.h"

using namespace engine;

class InputFieldTest : public uitest::UITest {
public:
    void SetUp() override
    {
        UITest::SetUp();
        node = Box("Input", {}, { 600, 80 });
        node->AddComponent<Image>();
        field = node->AddComponent<InputField>();
        Node* t = Node::Create("Text", node);
        t->Rect().Stretch();
        field->textComponent = t->AddComponent<Label>();
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
        RunFrames(1);
    }
    Node* node = nullptr;
    InputField* field = nullptr;
    std::vector<std::string> changes, ended;
};

TEST_F(InputFieldTest, TypingNeedsFocusAndEnterEndsEditing)
{
    events().InjectText("不该出现");
    RunFrames(1);
    // The text that came before the tap is dropped, not kept until the field gains focus.
    EXPECT_EQ(field->Text(), "");
    Tap(node);
    EXPECT_TRUE(field->IsFocused());
    events().InjectText("侦探");
    events().InjectText("A");
    // The caret moves in front of the A, so Backspace takes 探 and leaves 侦A.
    events().InjectKey(eKey::Left);
    events().InjectKey(eKey::Backspace);
    RunFrames(1);
    EXPECT_EQ(field->Text(), "侦A");
    EXPECT_EQ(field->textComponent->Text(), "侦A");
    events().InjectKey(eKey::Enter);
    RunFrames(1);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended, (std::vector<std::string> { "侦A" }));
    // Moving the caret and pressing Enter report no change; the three entries are the two
    // insertions and the deletion.
    EXPECT_EQ(changes, (std::vector<std::string> { "侦探", "侦探A", "侦A" }));
}

TEST_F(InputFieldTest, CompositionShowsInlineUntilCommitted)
{
    Tap(node);
    events().InjectText("我");
    events().InjectComposition("zhen", 4);
    RunFrames(1);
    EXPECT_EQ(field->Text(), "我");
    // The composition shows in the label but is not part of the field's text until it is
    // committed.
    EXPECT_EQ(field->textComponent->Text(), "我zhen");
    events().InjectKey(eKey::Backspace); // the IME's, not ours
    events().InjectText("侦");
    RunFrames(1);
    EXPECT_EQ(field->Text(), "我侦");
    EXPECT_EQ(field->textComponent->Text(), "我侦");
}

TEST_F(InputFieldTest, PasteKeepsOneLineAndTheLimit)
{
    field->characterLimit = 5;
    events().TextInputHost().SetClipboardText("名字\n很长很长");
    Tap(node);
    events().InjectKey(eKey::V, MOD_CTRL);
    RunFrames(1);
    // The line break is dropped before the limit counts, and the limit counts characters, not
    // bytes: these five take 15 bytes in UTF-8.
    EXPECT_EQ(field->Text(), "名字很长很");
}

TEST_F(InputFieldTest, TypedTagsAreShownAsTyped)
{
    Tap(node);
    events().InjectText("<b>x</b>");
    RunFrames(1);
    EXPECT_EQ(field->textComponent->DisplayText(), "<b>x</b>");
}

TEST_F(InputFieldTest, TappingElsewhereEndsEditing)
{
    Tap(node);
    events().InjectTap({ 5, 5 });
    RunFrames(1);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ended.size(), 1u);
}
