/*
 * Asks the reader for a name and hands it to whoever sent the request. The show message is kept in
 * mMsg; its type picks title, hint and close button, and its Text becomes the proposal in the
 * field. OnSureClick passes the name to ActionSure but leaves the panel open, so the sender closes
 * it with a message whose Show is false. CutName is applied to the proposal, to the text when an
 * edit ends and again on confirming.
 */
#include "companions/name/UIInputName.h"

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/Utf8.h"
#include "framework/DwpoColor.h"
#include "framework/MsgRecords.h"
#include "framework/OnClickDelayAction.h"
#include "framework/Prefabs.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"
#include "reading/LogicRead.h"

using engine::Log;

namespace {

// Besides the ASCII blanks this covers the no-break space (00A0), the full-width space (3000), the
// byte order mark (FEFF) and 2000 to 200B, which ends with the zero-width space. A name made up of
// invisible characters like these therefore counts as empty.
bool IsBlank(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\v' || c == U'\f' || c == 0x00A0 || c == 0x3000
        || c == 0xFEFF || (c >= 0x2000 && c <= 0x200B);
}

} // namespace

std::string UIInputName::CutName(const std::string& text)
{
    // Decoded first, so that the limit counts code points and the cut cannot split a UTF-8
    // sequence; a common Chinese character takes three bytes.
    std::u32string chars = engine::utf8::Decode(text);
    size_t from = 0, to = chars.size();
    while (from < to && IsBlank(chars[from]))
        ++from;
    while (to > from && IsBlank(chars[to - 1]))
        --to;
    // For text that is all blank, from equals to and the result is empty. The front is trimmed
    // before counting, so leading blanks do not use up the 8 characters.
    chars = chars.substr(from, std::min(to - from, MAX_NAME_CHARS));
    // A cut may leave blanks at the new end ("张 三四五六七八九" → "张 三四五六七八").
    while (!chars.empty() && IsBlank(chars.back()))
        chars.pop_back();
    return engine::utf8::Encode(chars);
}

void UIInputName::Start()
{
    MsgIds = { ChannelUI::UIShowInputName };
    RegistMsg(MsgIds);
    // A further Start must not add the listeners again, or one tap would run its handler twice.
    if (mWired)
        return;
    mWired = true;
    if (mBtnClose)
        mBtnClose->onClick.AddListener([this] { OnCloseClick(); });
    // The sure button sends the name to the server: one tap a second.
    if (mBtnSure)
        OnClickDelayAction::SetDelayClickListener(mBtnSure, [this] { OnSureClick(); });
    if (mIFInput) {
        mIFInput->onValueChanged.AddListener([this](const std::string& text) { OnValueChanged(text); });
        mIFInput->onEndEdit.AddListener([this](const std::string& text) { OnEndEdit(text); });
    }
}

void UIInputName::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowInputName:
        // The panel keeps the message after this call returns, so it takes shared ownership. The
        // message must already be held by a shared_ptr for shared_from_this to work.
        DoShowInputName(std::static_pointer_cast<MsgUIInputName>(msg.As<MsgUIInputName>().shared_from_this()));
        break;
    default: LogUnhandled(msg); break;
    }
}

void UIInputName::DoShowInputName(std::shared_ptr<MsgUIInputName> msg)
{
    // A hide message is not stored: mMsg keeps the last request that was shown.
    if (!msg->Show) {
        if (mIFInput && mIFInput->IsFocused())
            mIFInput->DeactivateInputField();
        Hide();
        return;
    }
    mMsg = std::move(msg);
    // Title, hint and close button are set on each opening, because the same panel serves both
    // kinds and would otherwise keep the look of the last one.
    const bool storeName = mMsg->Type == static_cast<int>(eInputType::TYPE_SETSTORENAME);
    if (mTVTitle)
        mTVTitle->SetText(storeName ? "存档名称" : "起个名字");
    if (mTVPlaceholder)
        mTVPlaceholder->SetText(storeName ? HINT_STORE_NAME : HINT_ROLE_NAME);
    if (mBtnClose)
        mBtnClose->GetNode()->SetActive(storeName);
    const std::string proposal = CutName(mMsg->Text);
    if (mIFInput)
        mIFInput->SetTextWithoutNotify(proposal);
    Display();
    engine::Node::MarkSceneDirty();

    if (mAutoAnswer && !storeName && mMsg->ActionSure) {
        Log::Info("自动起名:" + proposal);
        // Called through a copy: the callback may bring in a new message that replaces mMsg, and
        // the function must not be destroyed while it runs.
        auto sure = mMsg->ActionSure;
        // A Text that is empty or all blank leaves no proposal, so the fixed name is given
        // instead.
        sure(proposal.empty() ? std::string(LogicRead::INPUT_NAME_PROPOSAL) : proposal);
    }
}

void UIInputName::OnValueChanged(const std::string& text) { Log::Info("onValueChanged" + text); }

void UIInputName::OnEndEdit(const std::string& text)
{
    Log::Info("onEndEdit" + text);
    // While typing, the text may be longer than allowed; it is cut once the edit ends. Writing it
    // back without notice keeps OnValueChanged from running for this change.
    if (mIFInput)
        mIFInput->SetTextWithoutNotify(CutName(text));
}

void UIInputName::OnCloseClick()
{
    if (mIFInput && mIFInput->IsFocused())
        mIFInput->DeactivateInputField();
    // Hidden before the callback runs, so a callback that opens the panel again is not undone.
    Hide();
    if (mMsg && mMsg->ActionClose) {
        auto close = mMsg->ActionClose;
        close();
    }
}

void UIInputName::OnSureClick()
{
    // A tap is ignored before the first request and while the panel is hidden.
    if (!mMsg || !ISDisplay())
        return;
    // The text in the field now: an edit still open counts as ended.
    std::string name = CutName(mIFInput ? mIFInput->Text() : std::string());
    // The field now shows exactly the name that is checked and sent below.
    if (mIFInput)
        mIFInput->SetTextWithoutNotify(name);
    if (name.empty()) {
        // Both kinds of name are refused when empty. The panel stays open, so the reader can try
        // again.
        ShowToast(EMPTY_NAME, eToastIconType::TYPE_WRONG, 2);
        return;
    }
    if (mMsg->ActionSure) {
        auto sure = mMsg->ActionSure;
        sure(name);
    }
}

void UIInputName::OnApplicationPause(bool paused)
{
    // Back in the client: the platform keyboard is not brought back up.
    if (!paused && ISDisplay() && mIFInput && mIFInput->IsFocused())
        mIFInput->DeactivateInputField();
}

void UIInputName::RegisterDefaultPrefab()
{
    // An existing template of this name stays in place.
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIInputName", parent);
        node->Rect().Stretch();
        auto* mask = UINodes::MakeStretched("Mask", node);
        auto* maskImage = UINodes::MakeImage(mask, nullptr, true);
        maskImage->SetColor({ 0.02f, 0.03f, 0.06f, 0.72f });

        auto* box = UINodes::MakeNode("Box", node, { 0.5f, 0.5f }, { 0, 0 }, { 1000, 560 });
        auto* boxImage = UINodes::MakeImage(box, UIPictures::Get(UIPictures::DIALOG_BG));
        boxImage->SetType(engine::eImageType::Sliced);
        auto* title = UINodes::MakeLabel("TVTitle", box, { 0.5f, 1 }, { 0, -90 }, { 800, 70 }, 44);
        title->SetColor(DwpoColor::GetColor("#E8E1D0"));

        auto* inputNode = UINodes::MakeNode("IFInput", box, { 0.5f, 0.5f }, { 0, 10 }, { 760, 110 });
        auto* frame = UINodes::MakeImage(inputNode, UIPictures::Get("Common/option_bg_normal"), true);
        frame->SetType(engine::eImageType::Sliced);
        auto* input = inputNode->AddComponent<engine::InputField>();
        input->targetGraphic = frame;
        auto* text = UINodes::MakeLabel("Text", inputNode, { 0.5f, 0.5f }, { 0, 0 }, { 680, 80 }, 40,
            engine::eAlignment::MiddleCenter);
        text->SetColor(DwpoColor::GetColor("#E8E1D0"));
        // The reader's own text: "<b>" is three characters, not bold.
        text->SetRichText(false);
        // The hint has the same place, size and alignment as the text, so it stands where the name
        // will appear.
        auto* hint = UINodes::MakeLabel("Placeholder", inputNode, { 0.5f, 0.5f }, { 0, 0 }, { 680, 80 }, 40,
            engine::eAlignment::MiddleCenter);
        hint->SetColor(DwpoColor::GetColor("#7A7466"));
        // The field works through these two labels; DoShowInputName changes the hint's text on
        // each opening.
        input->textComponent = text;
        input->placeholder = hint;

        auto* close = UINodes::MakeButton("BtnClose", box, { 1, 1 }, { -60, -60 }, { 72, 72 }, "Common/btn_close");
        auto* sure = UINodes::MakeButton("BtnSure", box, { 0.5f, 0 }, { 0, 100 }, { 300, 96 }, UIPictures::BTN_SURE);
        // The picture is sliced only if the button's node has an image of its own.
        if (auto* image = sure->GetNode()->GetComponent<engine::Image>())
            image->SetType(engine::eImageType::Sliced);
        auto* sureText = UINodes::MakeLabel("Text", sure->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, { 300, 96 }, 36);
        sureText->SetText("确定");
        sureText->SetColor(DwpoColor::GetColor("#1A1712"));

        // mAutoAnswer keeps its default of false here; a run without a reader has to switch it on
        // before the show message arrives, because DoShowInputName reads it at that point.
        auto* panel = node->AddComponent<UIInputName>();
        panel->mTVTitle = title;
        panel->mIFInput = input;
        panel->mTVPlaceholder = hint;
        panel->mBtnClose = close;
        panel->mBtnSure = sure;
        // Hidden until a show message comes; until then mMsg is empty as well.
        panel->HideNow();
        return node;
    });
}
