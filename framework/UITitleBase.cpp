/*
 * Assembles a title bar in code and adapts it to the screen it serves. Create builds the widgets,
 * wires both buttons and applies the type and the notch; setBaseTitleUI later swaps the actions
 * and may change the type. The click listeners read the stored actions when pressed, so new
 * actions need no new wiring. ApplyNotch runs after ApplyType because it moves the right button
 * only if that is active.
 */
#include "framework/UITitleBase.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/DwpoColor.h"
#include "framework/UINodes.h"
#include "framework/UINotchBase.h"
#include "framework/UIPictures.h"

namespace {
// HasNotch may still be empty, and calling an empty std::function throws, so it is tested first.
bool DeviceHasNotch() { return UINotchBase::HasNotch && UINotchBase::HasNotch(); }

void SetX(engine::Button* button, float x)
{
    if (button)
        button->GetNode()->Rect().anchoredPosition.x = x;
}
} // namespace

const char* UITitleBase::TitlePicture(eBaseTitleUIType type)
{
    switch (type) {
    case eBaseTitleUIType::TITLE_TYPE_SAVE_STORE: return "Read/save_progress_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_READ_STORE: return "Read/read_progress_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_DEBRIS: return "Read/pieces_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_DIALY: return "Read/dialy_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_ATTR: return "Read/property_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_MAKER: return "Read/team_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_MAP: return "Read/illustration_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_NOTES: return "Read/notes_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_SYSTEM: return "Read/system_top_label_name";
    case eBaseTitleUIType::TITLE_TYPE_NONE: break;
    }
    return "";
}

UITitleBase* UITitleBase::Create(engine::Node* panel, eBaseTitleUIType type)
{
    using namespace UINodes;
    auto* bar = MakeNode("UITitleBase", panel, { 0.5f, 1 }, { 0, -HEIGHT / 2 }, { 0, HEIGHT });
    // Anchored from 0 to 1 across, the bar takes the panel's width, and its own width of 0 adds
    // nothing to that.
    bar->Rect().anchorMin = { 0, 1 };
    bar->Rect().anchorMax = { 1, 1 };
    auto* title = bar->AddComponent<UITitleBase>();

    title->mBtnBack = MakeButton("BtnBack", bar, { 0, 0.5f }, { BACK_X, 0 }, { 88, 88 }, "Common/btn_back");
    // With the pivot on its left edge, the button's x is the gap to the bar's left edge: 24, or 50
    // with a notch.
    title->mBtnBack->GetNode()->Rect().pivot = { 0, 0.5f };
    title->mIVTitle = MakeImage(MakeNode("IVTitle", bar, { 0.5f, 0.5f }, { 0, 0 }, { 320, 96 }), nullptr);
    title->mIVTitle->SetPreserveAspect(true);
    title->mBtnRight = MakeButton("BtnRight", bar, { 1, 0.5f }, { RIGHT_X, 0 }, { 88, 88 }, "Common/arrow_right");
    title->mBtnRight->GetNode()->Rect().pivot = { 1, 0.5f };
    title->mBtnRight->GetNode()->SetActive(false);
    auto* bottom = MakeNode("IVBottom", bar, { 0.5f, 0 }, { 0, 0 }, { 0, 3 });
    // The rule spans 92 percent of the bar, leaving 4 percent free at each end.
    bottom->Rect().anchorMin = { 0.04f, 0 };
    bottom->Rect().anchorMax = { 0.96f, 0 };
    title->mIVBottom = MakeImage(bottom, nullptr);
    title->mIVBottom->SetColor(DwpoColor::GetColor(DwpoColor::C_CB9467).WithAlpha(0.8f));

    title->mBtnBack->onClick.AddListener([title] {
        if (title->mBackAction)
            title->mBackAction();
    });
    title->mBtnRight->onClick.AddListener([title] {
        if (title->mRightAction)
            title->mRightAction();
    });
    title->ApplyType(type);
    title->ApplyNotch();
    return title;
}

void UITitleBase::setBaseTitleUI(std::function<void()> backAction, eBaseTitleUIType type)
{
    // The nullptr also clears a right action left by an earlier call, so a press on that button
    // then does nothing.
    setBaseTitleUI(std::move(backAction), nullptr, type);
}

void UITitleBase::setBaseTitleUI(std::function<void()> backAction, std::function<void()> rightAction,
    eBaseTitleUIType type)
{
    mBackAction = std::move(backAction);
    mRightAction = std::move(rightAction);
    // NONE keeps the current title and button visibility. Any other type resets the right button,
    // so call setRightImage after this if the button must show on a screen other than
    // TITLE_TYPE_DEBRIS.
    if (type != eBaseTitleUIType::TITLE_TYPE_NONE)
        ApplyType(type);
    ApplyNotch();
}

void UITitleBase::setRightImage(const std::string& spinePath)
{
    if (!mBtnRight)
        return;
    if (auto* image = mBtnRight->GetComponent<engine::Image>())
        image->SetSprite(UIPictures::Get(spinePath));
    mBtnRight->GetNode()->SetActive(true);
    // ApplyNotch skips a hidden button, so one that is shown only now gets its notch position
    // here.
    if (DeviceHasNotch())
        SetX(mBtnRight, RIGHT_X_NOTCH);
}

void UITitleBase::ApplyType(eBaseTitleUIType type)
{
    if (type == eBaseTitleUIType::TITLE_TYPE_NONE)
        return;
    mCurrType = type;
    if (mIVTitle) {
        mIVTitle->SetSprite(UIPictures::Get(TitlePicture(type)));
        mIVTitle->SetPreserveAspect(true);
    }
    if (mBtnRight)
        mBtnRight->GetNode()->SetActive(type == eBaseTitleUIType::TITLE_TYPE_DEBRIS);
    const bool bottomHidden = type == eBaseTitleUIType::TITLE_TYPE_DIALY || type == eBaseTitleUIType::TITLE_TYPE_MAKER
        || type == eBaseTitleUIType::TITLE_TYPE_MAP || type == eBaseTitleUIType::TITLE_TYPE_SYSTEM;
    if (mIVBottom)
        mIVBottom->GetNode()->SetActive(!bottomHidden);
}

// Assigns fixed positions instead of adding an inset, so running it on every setBaseTitleUI call
// never pushes the buttons further in.
void UITitleBase::ApplyNotch()
{
    if (!DeviceHasNotch())
        return;
    SetX(mBtnBack, BACK_X_NOTCH);
    if (mBtnRight && mBtnRight->GetNode()->ActiveSelf())
        SetX(mBtnRight, RIGHT_X_NOTCH);
}
