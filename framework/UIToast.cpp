/*
 * Shows one-line messages in a box sized to its text. Start registers for ChannelUI::UIShowToast,
 * and AnalysisMsg hands each such message to DoShowToast, which sets icon and text, refits and
 * recentres the box and passes the display time to UIBlockShower. RegisterDefaultPrefab supplies a
 * template built in code, with the references these methods use already filled in.
 */
#include "framework/UIToast.h"

#include <algorithm>

#include "engine/core/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/UIBlockShower.h"
#include "framework/UIPictures.h"

namespace {
// The template's measures: padding, icon and the gap before the text.
constexpr float kPadLeft = 28, kIcon = 56, kGap = 18, kPadRight = 40, kHeight = 104;
constexpr float kFontSize = 34;
// At this limit the whole box is 28 + 56 + 18 + 1500 + 40 = 1642 wide.
constexpr float kMaxText = 1500;
}

void UIToast::Start()
{
    // The default template fills this in; the look-up serves a toast built without it.
    if (!mUIBlock)
        mUIBlock = GetComponent<UIBlockShower>();
    MsgIds = { ChannelUI::UIShowToast };
    RegistMsg(MsgIds);
}

void UIToast::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowToast: DoShowToast(msg.As<MsgUIToast>()); break;
    default: LogUnhandled(msg); break;
    }
}

// Measures the label's current text, so the text must be set before the call. A text 300 wide
// gives 28 + 56 + 18 + 300 + 40 = 442; with no label the box shrinks to 142. Heights are left as
// they are.
float UIToast::FitWidth()
{
    // One line, kept on screen however long the message is.
    float textWidth = mTVText ? std::min(mTVText->PreferredWidth(), kMaxText) : 0;
    if (mTVText) {
        auto& rect = mTVText->GetNode()->Rect();
        rect.sizeDelta = { textWidth, rect.sizeDelta.y };
        rect.anchoredPosition = { kPadLeft + kIcon + kGap, rect.anchoredPosition.y };
    }
    float width = kPadLeft + kIcon + kGap + textWidth + kPadRight;
    auto& own = GetNode()->Rect();
    own.sizeDelta = { width, own.sizeDelta.y };
    engine::Node::MarkSceneDirty();
    return width;
}

void UIToast::DoShowToast(const MsgUIToast& toast)
{
    // An IconType that is neither of the two keeps the icon of the previous message.
    if (mIVTip) {
        if (toast.IconType == static_cast<int>(eToastIconType::TYPE_WRONG))
            mIVTip->SetSprite(mSPWrong);
        else if (toast.IconType == static_cast<int>(eToastIconType::TYPE_RIGHT))
            mIVTip->SetSprite(mSPRight);
    }
    if (mTVText)
        mTVText->SetText(toast.Text);
    float width = FitWidth();
    // The pivot is on the left edge, so a box 442 wide starts at -221 and ends at 221 around the
    // centre.
    GetNode()->Rect().anchoredPosition = { -width / 2, TOAST_Y };
    if (!mUIBlock)
        mUIBlock = GetComponent<UIBlockShower>();
    // A negative ShowTime is passed on as 0.
    if (mUIBlock)
        mUIBlock->DisPlayInTime(static_cast<float>(std::max(0, toast.ShowTime)));
}

void UIToast::RegisterDefaultPrefab()
{
    // A prefab already registered under this name is kept, so a replacement has to be registered
    // first.
    if (Prefabs::Has("Prefabs/UIToast"))
        return;
    Prefabs::Register("Prefabs/UIToast", [](engine::Node* parent) {
        auto* node = engine::Node::Create("UIToast", parent);
        auto& rect = node->Rect();
        // Anchored to the bottom centre; the left edge at −width/2 centres it.
        rect.anchorMin = rect.anchorMax = { 0.5f, 0 };
        rect.pivot = { 0, 0.5f };
        rect.sizeDelta = { 400, kHeight };
        rect.anchoredPosition = { -200, UIToast::TOAST_Y };

        auto* bg = node->AddComponent<engine::Image>();
        bg->SetSprite(UIPictures::Get(UIPictures::TOAST_BG));
        bg->SetType(engine::eImageType::Sliced);
        // Switched off on the background, icon and text alike, so that no part of the toast is a
        // target for touches.
        bg->raycastTarget = false;

        auto* icon = engine::Node::Create("IVTip", node);
        icon->Rect().anchorMin = icon->Rect().anchorMax = { 0, 0.5f };
        icon->Rect().pivot = { 0, 0.5f };
        icon->Rect().sizeDelta = { kIcon, kIcon };
        icon->Rect().anchoredPosition = { kPadLeft, 0 };
        auto* iconImage = icon->AddComponent<engine::Image>();
        iconImage->raycastTarget = false;

        auto* text = engine::Node::Create("TVText", node);
        text->Rect().anchorMin = text->Rect().anchorMax = { 0, 0.5f };
        text->Rect().pivot = { 0, 0.5f };
        // The width of 200, like the box's 400, only holds until FitWidth runs; the height of 104
        // - 24 = 80 stays.
        text->Rect().sizeDelta = { 200, kHeight - 24 };
        text->Rect().anchoredPosition = { kPadLeft + kIcon + kGap, 0 };
        auto* label = text->AddComponent<engine::Label>();
        label->SetFontSize(kFontSize);
        label->SetAlignment(engine::eAlignment::MiddleLeft);
        label->SetWrap(engine::eTextWrap::Overflow);
        label->SetColor(DwpoColor::GetColor(DwpoColor::C_DDDDDD));
        label->raycastTarget = false;

        auto* block = node->AddComponent<UIBlockShower>();
        block->AnchoredType = BlockType::Bottom;
        block->TweenTimer = 0.35f;
        block->enableBlock = false;

        auto* toast = node->AddComponent<UIToast>();
        toast->mIVTip = iconImage;
        toast->mTVText = label;
        toast->mSPRight = UIPictures::Get(UIPictures::TOAST_RIGHT);
        toast->mSPWrong = UIPictures::Get(UIPictures::TOAST_WRONG);
        toast->mUIBlock = block;
        // Gives the icon a picture from the start, which stays if the first message has an unknown
        // IconType.
        iconImage->SetSprite(toast->mSPWrong);
        return node;
    });
}
