/*
 * Keeps one option's look in step with its toggle and reports each change. ChangeImag does both:
 * Start connects it to the toggle and also runs it once for the current value, so a listener given
 * by setOption before Start hears the initial state too.
 */
#include "reading/ToggleImageHelper.h"

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"
#include "framework/DwpoColor.h"
#include "reading/BtnTxtHelper.h"
#include "reading/IOptionSelectListener.h"
#include "story/StoryEnums.h"

void ToggleImageHelper::Start()
{
    mColorTextOn = DwpoColor::GetColor("#DDDDDD");
    mColorTextOff = DwpoColor::GetColor("#0E0E0E");
    if (!mTxtColorHelper)
        mTxtColorHelper = GetNode()->GetComponent<BtnTxtHelper>();
    if (mToggle && !mWired) {
        mWired = true;
        mToggle->onValueChanged.AddListener([this](bool on) { ChangeImag(on); });
    }
    // Outside the guard, so every Start applies the look again; without a toggle the option counts
    // as unmarked.
    ChangeImag(mToggle && mToggle->IsOn());
}

void ToggleImageHelper::setType(int optType)
{
    mOptType = optType;
    if (mIVCheck)
        mIVCheck->GetNode()->SetActive(optType == static_cast<int>(eOptionType::OPT_TYPE_MULTI));
}

void ToggleImageHelper::setOption(const JOption& option, IOptionSelectListener* listener)
{
    // Held by value, so later reports do not depend on the caller's record.
    mOption = option;
    mSelectListener = listener;
    if (mTVCont)
        mTVCont->SetText(option.title);
}

void ToggleImageHelper::ChangeImag(bool on)
{
    if (mTxtColorHelper)
        mTxtColorHelper->SetSelect(on);
    if (on) {
        if (mIVBack)
            mIVBack->SetSprite(mBGSpriteSel);
        // Only the colour changes; the label's present alpha is kept, so one dimmed to 0.5 by
        // SetEnable stays dimmed when marked.
        if (mTVCont)
            mTVCont->SetColor(mColorTextOn.WithAlpha(mTVCont->GetColor().a));
        if (mSelectListener)
            mSelectListener->OnOptionSelect(mOption);
    } else {
        if (mIVBack)
            mIVBack->SetSprite(mBGSpriteNor);
        if (mTVCont)
            mTVCont->SetColor(mColorTextOff.WithAlpha(mTVCont->GetColor().a));
        if (mSelectListener)
            mSelectListener->OnOptionUnSelect(mOption);
    }
}

void ToggleImageHelper::OpenClickEffect(bool open)
{
    if (mTxtColorHelper)
        mTxtColorHelper->enabled = open;
    if (mToggle)
        mToggle->SetInteractable(open);
}

void ToggleImageHelper::SetEnable(bool enable)
{
    float alpha = enable ? 1.0f : 0.5f;
    if (mIVBack)
        mIVBack->SetAlpha(alpha);
    // The label is dimmed either through the helper or directly, not by both.
    if (mTxtColorHelper)
        mTxtColorHelper->SetColorEnable(enable);
    else if (mTVCont)
        mTVCont->SetAlpha(alpha);
}

void ToggleImageHelper::SetNumberSprite(const std::shared_ptr<engine::Sprite>& badge)
{
    if (mIVCheck)
        mIVCheck->SetSprite(badge);
}
