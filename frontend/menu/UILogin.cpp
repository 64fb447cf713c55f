/*
 * Runs the account login panel and builds its default template. A UIShowLogin message shows or
 * hides the panel, and a click on the login button goes through OnLoginClick, which spaces out
 * attempts, to DoLogin, which checks the two inputs and sends the request with this panel as its
 * sender. RegisterDefaultPrefab assembles the node tree and hands the button and both inputs to
 * the component. Those pointers have to be filled before Start, which wires the button once.
 */
#include "frontend/menu/UILogin.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/Prefabs.h"
#include "framework/UIPictures.h"
#include "net/commands/NetCommands.h"
#include "net/payload/RequestSign.h"

void UILogin::Start()
{
    MsgIds = { ChannelUI::UIShowLogin };
    RegistMsg(MsgIds);
    // The message ids are registered at each call, but the listener is added once: a second one
    // would run OnLoginClick twice per click.
    if (mWired)
        return;
    // Set before the null check, so a button assigned after the first Start stays without a
    // listener.
    mWired = true;
    if (mBtnLogin)
        mBtnLogin->onClick.AddListener([this] { OnLoginClick(); });
}

void UILogin::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowLogin:
        if (msg.ISShow())
            Display();
        else
            Hide();
        break;
    default: LogUnhandled(msg); break;
    }
}

void UILogin::OnLoginClick()
{
    double now = engine::Time::unscaledTime;
    // The start value of minus infinity makes the first difference infinite, so the first click
    // passes. After one accepted at 10.0 s, a click at 10.6 is dropped and one at 11.0 passes.
    if (!(now - mLoginTime >= CLICK_INTERVAL))
        return;
    // Stamped before the inputs are checked, so an attempt refused for an empty field uses up the
    // interval too. Dropped clicks leave the stamp alone and don't prolong the wait.
    mLoginTime = now;
    DoLogin();
}

void UILogin::DoLogin()
{
    // A missing input field counts as empty text and ends in the same error as a blank one. The
    // trimmed text is what gets checked and sent, for the password as well.
    std::string account = RequestSign::Trim(mIFNumber ? mIFNumber->Text() : std::string());
    std::string password = RequestSign::Trim(mIFPass ? mIFPass->Text() : std::string());
    // The account is checked first, so with both fields empty the account error alone is logged.
    if (account.empty()) {
        engine::Log::Error(DwpoString::USER_NUMBER_NULL);
        return;
    }
    if (password.empty()) {
        engine::Log::Error(DwpoString::USER_PASS_NULL);
        return;
    }
    // The builder encrypts the password for the server's key; it never reaches a log.
    NetCommands::AccountLogin(account, password).Send(this);
}

namespace {
// Builds one framed input with its two labels as children; the caller owns neither, as both hang
// on the node tree under parent.
engine::InputField* MakeInput(engine::Node* parent, const char* name, const char* hint, float y, bool password)
{
    auto* node = engine::Node::Create(name, parent);
    node->Rect().sizeDelta = { 640, 96 };
    node->Rect().anchoredPosition = { 0, y };
    auto* frame = node->AddComponent<engine::Image>();
    frame->SetSprite(UIPictures::Get("Common/option_bg_normal"));
    frame->SetType(engine::eImageType::Sliced);
    auto* field = node->AddComponent<engine::InputField>();
    field->targetGraphic = frame;
    field->contentType = password ? engine::eInputContentType::Password : engine::eInputContentType::Standard;

    // The typed text and the hint share one layout, so the hint sits exactly where typing will
    // begin.
    auto makeLabel = [node](const char* labelName, engine::Color color) {
        auto* text = engine::Node::Create(labelName, node);
        text->Rect().Stretch();
        // Insets the text by 32 at the sides and 8 above and below: a 640 by 96 field leaves 576
        // by 80 for it.
        text->Rect().SetOffsets({ 32, 8 }, { -32, -8 });
        auto* label = text->AddComponent<engine::Label>();
        label->SetFontSize(36);
        label->SetAlignment(engine::eAlignment::MiddleLeft);
        label->SetColor(color);
        label->raycastTarget = false;
        return label;
    };
    // Dark ink on the field's light face, the hint a softer grey that still reads.
    field->textComponent = makeLabel("Text", DwpoColor::GetColor(UILogin::TEXT_COLOR));
    auto* placeholder = makeLabel("Placeholder", DwpoColor::GetColor(UILogin::HINT_COLOR));
    placeholder->SetText(hint);
    field->placeholder = placeholder;
    return field;
}
}

// Keeps a template that is already registered, so a custom one must be put in place before this
// call.
void UILogin::RegisterDefaultPrefab()
{
    if (Prefabs::Has("Prefabs/UILogin"))
        return;
    Prefabs::Register("Prefabs/UILogin", [](engine::Node* parent) {
        auto* node = engine::Node::Create("UILogin", parent);
        node->Rect().Stretch();
        auto* mask = engine::Node::Create("Mask", node);
        mask->Rect().Stretch();
        mask->AddComponent<engine::Image>()->SetColor({ 0.02f, 0.03f, 0.06f, 0.72f });

        auto* box = engine::Node::Create("Box", node);
        box->Rect().sizeDelta = { 860, 620 };
        auto* boxImage = box->AddComponent<engine::Image>();
        boxImage->SetSprite(UIPictures::Get(UIPictures::DIALOG_BG));
        boxImage->SetType(engine::eImageType::Sliced);

        auto* title = engine::Node::Create("Title", box);
        title->Rect().sizeDelta = { 640, 80 };
        title->Rect().anchoredPosition = { 0, 220 };
        auto* titleLabel = title->AddComponent<engine::Label>();
        titleLabel->SetText("账号登录");
        titleLabel->SetFontSize(44);
        titleLabel->SetAlignment(engine::eAlignment::MiddleCenter);
        titleLabel->SetColor(DwpoColor::GetColor("#E8E1D0"));
        titleLabel->raycastTarget = false;

        // The centres lie 130 apart and each field is 96 high, which leaves a gap of 34 between
        // them.
        auto* number = MakeInput(box, "IFNumber", "请输入账号", 90, false);
        auto* pass = MakeInput(box, "IFPass", "请输入密码", -40, true);

        auto* btn = engine::Node::Create("BtnLogin", box);
        btn->Rect().sizeDelta = { 360, 100 };
        btn->Rect().anchoredPosition = { 0, -200 };
        auto* btnImage = btn->AddComponent<engine::Image>();
        btnImage->SetSprite(UIPictures::Get(UIPictures::BTN_SURE));
        btnImage->SetType(engine::eImageType::Sliced);
        auto* button = btn->AddComponent<engine::Button>();
        button->targetGraphic = btnImage;
        auto* btnText = engine::Node::Create("Text", btn);
        btnText->Rect().Stretch();
        auto* btnLabel = btnText->AddComponent<engine::Label>();
        btnLabel->SetText("登录");
        btnLabel->SetFontSize(40);
        btnLabel->SetAlignment(engine::eAlignment::MiddleCenter);
        btnLabel->SetColor(DwpoColor::GetColor("#1A1712"));
        btnLabel->raycastTarget = false;

        auto* login = node->AddComponent<UILogin>();
        login->mBtnLogin = button;
        login->mIFNumber = number;
        login->mIFPass = pass;
        // The panel starts hidden and waits for UIShowLogin; hiding comes after the pointers are
        // set.
        login->HideNow();
        return node;
    });
}
