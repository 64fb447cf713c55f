/*
 * Shows one confirmation record at a time and turns a tap into one of its actions. AnalysisMsg
 * passes the message to DoShowDialog, which stores it in Msg, resets mClosing and fills in the
 * texts; the click handlers check their own conditions and end in RunAndClose, which runs the
 * chosen action and hides the panel. RegisterDefaultPrefab builds the template and sets the widget
 * fields, to which Start then attaches the listeners.
 */
#include "framework/UIDialogSure.h"

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalOrVerticalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/UIPictures.h"

void UIDialogSure::Start()
{
    MsgIds = { ChannelUI::UIShowDialogSure };
    RegistMsg(MsgIds);
    // A repeated Start must not add the listeners again, or one tap would run its handler twice.
    if (mWired)
        return;
    mWired = true;
    if (BtnSure)
        BtnSure->onClick.AddListener([this] { OnSureClick(); });
    if (BtnCancle)
        BtnCancle->onClick.AddListener([this] { OnCancleClick(); });
    if (mBtnMask)
        mBtnMask->onClick.AddListener([this] { OnMaskClick(); });
}

void UIDialogSure::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowDialogSure:
        // Shared ownership is taken from the message itself, as the dialog keeps it after this
        // call returns.
        DoShowDialog(std::static_pointer_cast<MsgUIDialog>(msg.As<MsgUIDialog>().shared_from_this()));
        break;
    default: LogUnhandled(msg); break;
    }
}

namespace {
void SetLabel(engine::Button* button, const std::string& text)
{
    if (!button)
        return;
    if (auto* label = button->GetNode()->GetComponentInChildren<engine::Label>())
        label->SetText(text);
}
}

void UIDialogSure::DoShowDialog(std::shared_ptr<MsgUIDialog> msg)
{
    if (!msg)
        return;
    if (!msg->Show) {
        Hide();
        return;
    }
    // Display does nothing for a panel already shown; HideNow clears that state, so a replacement
    // goes through a full show.
    HideNow();
    Msg = msg;
    mClosing = false;
    Display();
    if (BtnCancle)
        BtnCancle->GetNode()->SetActive(msg->ShowFalse);
    if (BtnSure)
        BtnSure->GetNode()->SetActive(msg->ShowSure);
    if (TVTip)
        TVTip->SetText(msg->ShowText);
    SetLabel(BtnCancle, msg->RightText);
    SetLabel(BtnSure, msg->LeftText);
    engine::Node::MarkSceneDirty();
}

void UIDialogSure::RunAndClose(void (*pick)(MsgUIDialog&, std::function<void()>*&))
{
    // This copy keeps the record alive if the action replaces Msg, and the comparison at the end
    // uses it to leave a newly shown dialog open.
    std::shared_ptr<MsgUIDialog> shown = Msg;
    if (!shown || mClosing)
        return;
    // Set before the action runs, so a tap during it or during the fade-out starts nothing.
    mClosing = true;
    std::function<void()>* action = nullptr;
    pick(*shown, action);
    if (action && *action) {
        auto run = *action; // the action may replace Msg and with it the record
        run();
    }
    if (Msg == shown)
        Hide();
}

void UIDialogSure::OnSureClick()
{
    double now = engine::Time::unscaledTime;
    // After a confirmation at 10.0 s, a tap at 10.6 or at exactly 11.0 is ignored and one at 11.2
    // passes. The time carries over to the next dialog.
    if (!(now - mSureTime > SURE_INTERVAL))
        return;
    if (!Msg || mClosing)
        return;
    // Stamped only past both checks, so an ignored tap does not prolong the wait.
    mSureTime = now;
    RunAndClose([](MsgUIDialog& m, std::function<void()>*& a) { a = &m.FunSure; });
}

void UIDialogSure::OnCancleClick()
{
    RunAndClose([](MsgUIDialog& m, std::function<void()>*& a) { a = &m.FunCancle; });
}

void UIDialogSure::OnMaskClick()
{
    // Without CanClickDismiss the tap ends here; with it the dialog closes even when FunDismiss is
    // empty.
    if (!Msg || !Msg->CanClickDismiss)
        return;
    RunAndClose([](MsgUIDialog& m, std::function<void()>*& a) { a = &m.FunDismiss; });
}

namespace {
constexpr float kBoxWidth = 920, kBoxHeight = 520;

engine::Button* MakeButton(engine::Node* parent, const char* name, const char* picture, engine::Color textColor)
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().sizeDelta = { 300, 96 };
    auto* image = node->AddComponent<engine::Image>();
    image->SetSprite(UIPictures::Get(picture));
    image->SetType(engine::eImageType::Sliced);
    auto* button = node->AddComponent<engine::Button>();
    button->targetGraphic = image;
    auto* text = engine::Node::Create("Text", node);
    text->Rect().Stretch();
    auto* label = text->AddComponent<engine::Label>();
    label->SetFontSize(36);
    label->SetAlignment(engine::eAlignment::MiddleCenter);
    label->SetColor(textColor);
    // The text covers the button, so it must let taps through to the image.
    label->raycastTarget = false;
    return button;
}
}

void UIDialogSure::RegisterDefaultPrefab()
{
    if (Prefabs::Has("Prefabs/UIDialogSure"))
        return;
    Prefabs::Register("Prefabs/UIDialogSure", [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIDialogSure", parent);
        node->Rect().Stretch();

        auto* mask = engine::Node::Create("Mask", node);
        mask->Rect().Stretch();
        auto* maskImage = mask->AddComponent<engine::Image>();
        maskImage->SetColor({ 0.02f, 0.03f, 0.06f, 0.72f });
        auto* maskButton = mask->AddComponent<engine::Button>();
        maskButton->transition = engine::eTransition::None;

        auto* box = engine::Node::Create("Box", node);
        box->Rect().sizeDelta = { kBoxWidth, kBoxHeight };
        auto* boxImage = box->AddComponent<engine::Image>();
        boxImage->SetSprite(UIPictures::Get(UIPictures::DIALOG_BG));
        boxImage->SetType(engine::eImageType::Sliced);

        auto* tip = engine::Node::Create("TVTip", box);
        tip->Rect().anchorMin = { 0, 0 };
        tip->Rect().anchorMax = { 1, 1 };
        // The insets leave a text area 920 - 180 = 740 wide and 520 - 190 - 70 = 260 high,
        // starting 190 above the box's bottom.
        tip->Rect().SetOffsets({ 90, 190 }, { -90, -70 });
        auto* tipLabel = tip->AddComponent<engine::Label>();
        tipLabel->SetFontSize(38);
        tipLabel->SetAlignment(engine::eAlignment::MiddleCenter);
        tipLabel->SetLineSpacing(1.25f);
        tipLabel->SetColor(DwpoColor::GetColor("#E8E1D0"));
        tipLabel->raycastTarget = false;

        // A hidden button leaves the row, so a lone button sits in the middle.
        auto* row = engine::Node::Create("Buttons", box);
        row->Rect().anchorMin = { 0, 0 };
        row->Rect().anchorMax = { 1, 0 };
        row->Rect().pivot = { 0.5f, 0 };
        // Stretched across the box less 120, the row is 800 wide, enough for 300 + 80 + 300 = 680.
        // It spans 64 to 160 from the bottom, clear of the text at 190.
        row->Rect().sizeDelta = { -120, 96 };
        row->Rect().anchoredPosition = { 0, 64 };
        auto* layout = row->AddComponent<engine::HorizontalLayoutGroup>();
        layout->spacing = 80;
        layout->childAlignment = engine::eAlignment::MiddleCenter;

        auto* sure = MakeButton(row, "BtnSure", UIPictures::BTN_SURE, DwpoColor::GetColor("#1A1712"));
        auto* cancle = MakeButton(row, "BtnCancle", UIPictures::BTN_CANCLE, DwpoColor::GetColor(DwpoColor::C_CB9467));

        auto* dialog = node->AddComponent<UIDialogSure>();
        dialog->TVTip = tipLabel;
        dialog->BtnSure = sure;
        dialog->BtnCancle = cancle;
        dialog->mBtnMask = maskButton;
        // Made hidden, below the screen, until its first message.
        dialog->HideNow();
        return node;
    });
}
