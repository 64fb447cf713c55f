/*
 * Builds a generic card out of engine nodes, then fills, shows and closes it from a StandInCard
 * record. Create makes the node tree, has Wire look up the widgets by name and hides the panel;
 * Start attaches the click handlers; after that each ShowCard replaces mCard and refreshes the
 * widgets. Delayed work carries the serial of its card and compares it with mCardSerial, which
 * both ShowCard and HideCard raise. Clicks act on whatever mCard holds at that moment, and onClose
 * runs only by way of Close.
 */
#include "companions/UIStandIn.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/UIPictures.h"

namespace {

// Text made only of blanks has no first character to keep, so it comes back empty before a length
// is worked out.
std::string Trim(const std::string& text)
{
    const char* space = " \t\r\n";
    size_t from = text.find_first_not_of(space);
    if (from == std::string::npos)
        return {};
    size_t to = text.find_last_not_of(space);
    // The + 1 counts the last kept character too: for " ab " from is 1 and to is 2, so two
    // characters are taken.
    return text.substr(from, to - from + 1);
}

std::string Join(const std::vector<std::string>& lines, const char* separator)
{
    std::string out;
    // The separator goes in front of each line but the first, so an empty list gives an empty
    // string.
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? separator : "") + lines[i];
    return out;
}

engine::Label* MakeLabel(engine::Node* parent, const char* name, float size, engine::Color color)
{
    auto* node = engine::Node::Create(name, parent);
    auto* label = node->AddComponent<engine::Label>();
    label->SetFontSize(size);
    label->SetAlignment(engine::eAlignment::MiddleCenter);
    label->SetColor(color);
    // Labels lie over buttons and the input frame, so they must not take the tap meant for the
    // graphic beneath.
    label->raycastTarget = false;
    return label;
}

engine::Button* MakeButton(engine::Node* parent, const char* name, const char* picture, engine::Color textColor)
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().sizeDelta = { 560, 72 };
    auto* image = node->AddComponent<engine::Image>();
    image->SetSprite(UIPictures::Get(picture));
    image->SetType(engine::eImageType::Sliced);
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = image;
    auto* text = MakeLabel(node, "Text", 32, textColor);
    text->GetNode()->Rect().Stretch();
    return button;
}

void SetButtonText(engine::Button* button, const std::string& text)
{
    if (auto* label = button->GetNode()->GetComponentInChildren<engine::Label>())
        label->SetText(text);
}

} // namespace

// The node names are a contract: Wire finds the widgets by them and ShowCard looks up Box again on
// each show, so a name changed here must change there too.
engine::Node* UIStandIn::BuildCard(engine::Node* parent, const std::string& name)
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().Stretch();

    auto* mask = engine::Node::Create("Mask", node);
    mask->Rect().Stretch();
    mask->AddComponent<engine::Image>()->SetColor({ 0.02f, 0.03f, 0.06f, 0.72f });

    auto* box = engine::Node::Create("Box", node);
    box->Rect().sizeDelta = { CARD_WIDTH, CARD_HEIGHT };
    auto* boxImage = box->AddComponent<engine::Image>();
    boxImage->SetSprite(UIPictures::Get(UIPictures::DIALOG_BG));
    boxImage->SetType(engine::eImageType::Sliced);

    // Title and lines hang from the box's top edge, whatever its size.
    auto* title = MakeLabel(box, "TVTitle", 44, DwpoColor::GetColor("#E8E1D0"));
    auto& titleRect = title->GetNode()->Rect();
    // With anchors and pivot at the middle of the top edge, positions count down from it: the
    // title covers 36 to 108, and the lines begin at 116.
    titleRect.anchorMin = titleRect.anchorMax = titleRect.pivot = { 0.5f, 1 };
    titleRect.sizeDelta = { 1040, 72 };
    titleRect.anchoredPosition = { 0, -36 };
    auto* lines = MakeLabel(box, "TVLines", 32, DwpoColor::GetColor("#E8E1D0"));
    auto& linesRect = lines->GetNode()->Rect();
    linesRect.anchorMin = linesRect.anchorMax = linesRect.pivot = { 0.5f, 1 };
    linesRect.sizeDelta = { 1040, 160 };
    linesRect.anchoredPosition = { 0, -116 };
    lines->SetLineSpacing(1.2f);

    auto* inputNode = engine::Node::Create("IFInput", box);
    inputNode->Rect().sizeDelta = { 640, 96 };
    inputNode->Rect().anchoredPosition = { 0, 60 };
    auto* frame = inputNode->AddComponent<engine::Image>();
    frame->SetSprite(UIPictures::Get("Common/option_bg_normal"));
    frame->SetType(engine::eImageType::Sliced);
    auto* input = inputNode->AddComponent<engine::InputField>();
    input->targetGraphic = frame;
    auto* inputText = MakeLabel(inputNode, "Text", 36, DwpoColor::GetColor("#E8E1D0"));
    inputText->GetNode()->Rect().Stretch();
    inputText->GetNode()->Rect().SetOffsets({ 32, 8 }, { -32, -8 });
    inputText->SetAlignment(engine::eAlignment::MiddleLeft);
    auto* hint = MakeLabel(inputNode, "Placeholder", 36, DwpoColor::GetColor("#7A7466"));
    hint->GetNode()->Rect().Stretch();
    // The same insets as the typed text, so the hint stands exactly where the text will appear.
    hint->GetNode()->Rect().SetOffsets({ 32, 8 }, { -32, -8 });
    hint->SetAlignment(engine::eAlignment::MiddleLeft);
    input->textComponent = inputText;
    input->placeholder = hint;

    // A hidden choice leaves the column, so the shown ones stay together.
    auto* column = engine::Node::Create("Choices", box);
    column->Rect().sizeDelta = { 560, 480 };
    column->Rect().anchoredPosition = { 0, -50 };
    auto* layout = column->AddComponent<engine::VerticalLayoutGroup>();
    layout->spacing = 10;
    layout->childAlignment = engine::eAlignment::UpperCenter;
    // All the buttons are made up front under one name; their order below Choices is what tells
    // them apart and becomes the index given to onChoice.
    for (int i = 0; i < MAX_CHOICES; ++i)
        MakeButton(column, "BtnChoice", "Common/option_bg_normal", DwpoColor::GetColor("#E8E1D0"));

    auto* main = MakeButton(box, "BtnMain", UIPictures::BTN_SURE, DwpoColor::GetColor("#1A1712"));
    main->GetNode()->Rect().sizeDelta = { 360, 96 };
    main->GetNode()->Rect().anchoredPosition = { 0, -370 };
    return node;
}

// Call it once per panel: mBtnChoices is appended to, so a second call would list each button
// twice. Without a Box the widgets stay null, which the other methods check for; with one, its
// named children must all exist.
void UIStandIn::Wire(engine::Node* node)
{
    if (engine::Node* mask = node->Find("Mask"))
        mIVMask = mask->GetComponent<engine::Image>();
    engine::Node* box = node->Find("Box");
    if (!box)
        return;
    mTVTitle = box->Find("TVTitle")->GetComponent<engine::Label>();
    mTVLines = box->Find("TVLines")->GetComponent<engine::Label>();
    mIFInput = box->Find("IFInput")->GetComponent<engine::InputField>();
    mBtnMain = box->Find("BtnMain")->GetComponent<engine::Button>();
    for (auto& child : box->Find("Choices")->Children())
        mBtnChoices.push_back(child->GetComponent<engine::Button>());
}

void UIStandIn::Start()
{
    // A second run would add the listeners again, and one tap would then act twice. The widgets
    // must be wired before the first run, since no later one attaches anything.
    if (mWired)
        return;
    mWired = true;
    if (mBtnMain)
        mBtnMain->onClick.AddListener([this] { OnMainClick(); });
    for (size_t i = 0; i < mBtnChoices.size(); ++i)
        mBtnChoices[i]->onClick.AddListener([this, i] { OnChoiceClick(static_cast<int>(i)); });
}

void UIStandIn::ShowCard(StandInCard card)
{
    // The serial check alone would keep the old timer from closing the new card, but its callback
    // also zeroes mCloseTimer and would lose the new timer's id.
    if (mCloseTimer) {
        StopCoroutine(mCloseTimer);
        mCloseTimer = 0;
    }
    // If this card gets serial 5, showing another or hiding this one makes it 6, and a callback
    // still holding 5 does nothing.
    const int serial = ++mCardSerial;
    mCard = std::move(card);
    // Read the card through mCard from here on, because the parameter has been moved from.
    const StandInCard& shown = *mCard;
    engine::Log::Info(TypeName() + " " + GetNode()->Name() + "：" + shown.title + " " + Join(shown.lines, " "));

    if (mHeadless) {
        if (!shown.quiet)
            Print(shown);
        // Waiting a frame lets the caller finish its own work after ShowCard before the card is
        // answered.
        DelayOneFrame([this, serial] {
            if (serial != mCardSerial || !mCard)
                return;
            if (mCard->headless) {
                // Copied because the action may hide or replace the card, which would destroy the
                // function while it runs.
                auto act = mCard->headless;
                act();
            } else {
                Close();
            }
        });
        return;
    }

    // A note blocks nothing: no dim, and taps go through to the screen below.
    const bool note = shown.button.empty() && shown.choices.empty() && !shown.input;
    if (mIVMask)
        mIVMask->GetNode()->SetActive(!note);
    if (auto* box = GetNode()->Find("Box")) {
        // A note is a strip at the top of the screen, just tall enough for its lines.
        auto& rect = box->Rect();
        // An empty list counts as one line, so a note is at least 150 + 44 = 194 high; three lines
        // make it 282.
        float lineCount = static_cast<float>(std::max<size_t>(shown.lines.size(), 1));
        // Anchors, size and position are all set on every show, because the same box may have been
        // a note before and a full card now.
        rect.anchorMin = rect.anchorMax = rect.pivot = note ? engine::Vec2 { 0.5f, 1 } : engine::Vec2 { 0.5f, 0.5f };
        rect.sizeDelta = note ? engine::Vec2 { 900, 150 + NOTE_LINE_HEIGHT * lineCount } : engine::Vec2 { CARD_WIDTH, CARD_HEIGHT };
        rect.anchoredPosition = note ? engine::Vec2 { 0, -60 } : engine::Vec2 { 0, 0 };
        if (auto* image = box->GetComponent<engine::Image>())
            image->raycastTarget = !note;
    }
    if (mTVTitle)
        mTVTitle->SetText(shown.title);
    if (mTVLines) {
        mTVLines->SetText(Join(shown.lines, "\n"));
        // Three lines need 3 * 44 + 16 = 148, which a note uses as it is and a card raises to 160;
        // four lines need 192 on both.
        float height = NOTE_LINE_HEIGHT * static_cast<float>(shown.lines.size()) + 16;
        mTVLines->GetNode()->Rect().sizeDelta = { 1040, note ? height : std::max(height, 160.0f) };
    }
    if (mIFInput) {
        mIFInput->GetNode()->SetActive(shown.input);
        // Set even when the card has no input, so InputText can't return what was typed for an
        // earlier card.
        mIFInput->SetTextWithoutNotify(shown.inputText);
        if (auto* hint = dynamic_cast<engine::Label*>(mIFInput->placeholder))
            hint->SetText(shown.inputHint);
    }
    // With two choices the first two buttons stay and the others are switched off; choices beyond
    // the last button are not shown.
    for (size_t i = 0; i < mBtnChoices.size(); ++i) {
        bool used = i < shown.choices.size();
        mBtnChoices[i]->GetNode()->SetActive(used);
        mBtnChoices[i]->SetInteractable(true);
        if (used)
            SetButtonText(mBtnChoices[i], shown.choices[i]);
    }
    if (mBtnMain) {
        mBtnMain->GetNode()->SetActive(!shown.button.empty());
        SetButtonText(mBtnMain, shown.button);
    }
    Display();
    engine::Node::MarkSceneDirty();
    if (shown.closeAfter > 0)
        mCloseTimer = Invoke([this, serial] {
            // The timer has fired, so its id is dropped first; otherwise HideCard, reached through
            // Close, would stop the very coroutine that is running.
            mCloseTimer = 0;
            if (serial == mCardSerial)
                Close();
        },
            shown.closeAfter);
}

void UIStandIn::Close()
{
    // This also keeps a second Close from running the action again.
    if (!mCard)
        return;
    // Taken out before HideCard, which resets mCard and the function with it.
    auto onClose = std::move(mCard->onClose);
    HideCard();
    // The action may show a newer card; it runs after this one is gone.
    if (onClose)
        onClose();
}

void UIStandIn::HideCard()
{
    if (mCloseTimer) {
        StopCoroutine(mCloseTimer);
        mCloseTimer = 0;
    }
    // Raised here as well, so a headless step still waiting for this card finds a different
    // number.
    ++mCardSerial;
    mCard.reset();
    if (mIFInput && mIFInput->IsFocused())
        mIFInput->DeactivateInputField();
    HideNow();
}

std::string UIStandIn::InputText() const { return mIFInput ? Trim(mIFInput->Text()) : std::string(); }

// With onButton set, the card stays up after the tap unless the action closes or replaces it, and
// the copy keeps the function alive while it does.
void UIStandIn::OnMainClick()
{
    if (!mCard)
        return;
    if (mCard->onButton) {
        auto act = mCard->onButton;
        act();
        return;
    }
    Close();
}

// The index is checked against the current card's choices, not the number of buttons. As with the
// main button, the action itself decides whether the card goes.
void UIStandIn::OnChoiceClick(int index)
{
    if (!mCard || !mCard->onChoice || index >= static_cast<int>(mCard->choices.size()))
        return;
    auto act = mCard->onChoice;
    act(index);
}

void UIStandIn::Print(const StandInCard& card) const
{
    std::string text = Join(card.lines, " ");
    if (card.input)
        text += (text.empty() ? "" : " ") + Trim(card.inputText);
    std::printf("【%s】%s\n", card.title.c_str(), text.c_str());
    // Output to a pipe is usually buffered, so without the flush a reading process could see the
    // card late.
    std::fflush(stdout);
}
