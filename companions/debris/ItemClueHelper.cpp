/*
 * Binds one clue record to its row and keeps two toggles in step. A change of either toggle goes
 * through OnChanged, which copies the state to the other one silently and then reports it once to
 * mChooseAction. SetPayLook swaps the sprites of mTGRight for the hint's look, and switching off
 * always ends that look.
 */
#include "companions/debris/ItemClueHelper.h"

#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Toggle.h"

void ItemClueHelper::SetData(const JClueInfo& info, ChooseAction action)
{
    mCurrInfo = info;
    mChooseAction = std::move(action);
    if (mTVText)
        mTVText->SetText(info.cont);
    if (mTVName) {
        mTVName->GetNode()->SetActive(!info.rolename.empty());
        mTVName->SetText(info.rolename);
    }
    if (mIVRedPont)
        mIVRedPont->GetNode()->SetActive(info.isread != 1);
    if (mTGRight) {
        // Takes the sprites shown at this moment; SetPayLook(false) puts these back.
        if (auto* check = dynamic_cast<engine::Image*>(mTGRight->graphic))
            mSPRight = check->GetSprite();
        if (auto* back = dynamic_cast<engine::Image*>(mTGRight->targetGraphic))
            mSPRightBack = back->GetSprite();
    }
    // The two toggles mirror each other: either one switched sets the other.
    if (mTGBack) {
        // Old listeners go first, so calling SetData again does not report one tap several times.
        mTGBack->onValueChanged.RemoveAllListeners();
        mTGBack->onValueChanged.AddListener([this](bool on) { OnChanged(mTGRight, on); });
    }
    if (mTGRight) {
        mTGRight->onValueChanged.RemoveAllListeners();
        mTGRight->onValueChanged.AddListener([this](bool on) { OnChanged(mTGBack, on); });
    }
}

void ItemClueHelper::OnChanged(engine::Toggle* other, bool isOn)
{
    // Without notification, because a notified change would come back here and call mChooseAction
    // a second time.
    if (other && other->IsOn() != isOn)
        other->SetIsOnWithoutNotify(isOn);
    if (!isOn)
        SetPayLook(false);
    if (mChooseAction)
        mChooseAction(isOn, mCurrInfo);
}

void ItemClueHelper::SetPayLook(bool pay)
{
    if (mPayLook == pay || !mTGRight)
        return;
    mPayLook = pay;
    // If no hint sprite is set the normal one stays, though IsPayChosen() still answers true.
    if (auto* check = dynamic_cast<engine::Image*>(mTGRight->graphic))
        check->SetSprite(pay && mSPPay ? mSPPay : mSPRight);
    if (auto* back = dynamic_cast<engine::Image*>(mTGRight->targetGraphic))
        back->SetSprite(pay && mSPPayBack ? mSPPayBack : mSPRightBack);
}

void ItemClueHelper::ChangePayChoose()
{
    SetPayLook(true);
    // If the toggle is already on only the look changes, and mChooseAction is not called again.
    if (mTGRight && !mTGRight->IsOn())
        mTGRight->SetIsOn(true);
}

void ItemClueHelper::UnChoose()
{
    if (mTGRight && mTGRight->IsOn())
        mTGRight->SetIsOn(false);
    // OnChanged has already done this when the toggle was on; this call covers a toggle that was
    // off.
    SetPayLook(false);
}

bool ItemClueHelper::IsChosen() const { return mTGRight ? mTGRight->IsOn() : false; }
