/*
 * Shows the outcome of one analysis and reports back when the reader closes it. ShowResult stores
 * the two actions and fills the labels; a failure opens the card at once, while a success first
 * sends a banner message whose callback opens it. Between the two the result is pending but not
 * shown. mSerial ties the callback to its result.
 */
#include "companions/debris/UIClueAnaResultHelper.h"

#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "framework/MsgRecords.h"
#include "story/StoryEnums.h"

void UIClueAnaResultHelper::Start()
{
    if (mWired)
        return;
    mWired = true;
    if (mBtnClose)
        mBtnClose->onClick.AddListener([this] { OnCloseClick(); });
    if (mBtnRecord)
        mBtnRecord->onClick.AddListener([this] { OnRecordClick(); });
}

bool UIClueAnaResultHelper::IsShown() const { return GetNode()->ActiveSelf(); }

void UIClueAnaResultHelper::SetTexts(const JClueAnalysis& analysis, const char* topTitle)
{
    if (mTVTopTitle)
        mTVTopTitle->SetText(topTitle);
    if (mTVTitle)
        mTVTitle->SetText(analysis.title);
    if (mTVText)
        mTVText->SetText(analysis.cont);
}

void UIClueAnaResultHelper::ShowResult(const JClueAnalysis& analysis, std::function<void(bool)> close, std::function<void()> record)
{
    // Start may not have run yet; mWired keeps the listeners from being added twice.
    Start();
    mCloseAction = std::move(close);
    mRecordAction = std::move(record);
    mPending = true;
    const int serial = ++mSerial;
    // An anaid of 0 counts as a failure even when isright is 1.
    if (analysis.anaid != 0 && analysis.isright == 1) {
        mIsSuc = true;
        if (mBtnRecord)
            mBtnRecord->GetNode()->SetActive(true);
        SetTexts(analysis, TOP_TITLE_SUC);
        SendMsg(MsgData<eSoundType>(ChannelAudio::EffectType, eSoundType::TYPE_SUCCESS));
        // The panel comes once the success banner has gone.
        auto tip = MsgData<eAskTipType>::Create(ChannelUI::UIShowAskTip, eAskTipType::ASK_TIP_TYPE_REASON);
        auto alive = AliveToken();
        // The banner may end after this object is gone, after a newer result, or after Hide; in
        // each case the card stays closed.
        tip->Func = [this, alive, serial] {
            if (!alive.expired() && serial == mSerial && mPending)
                Open();
        };
        SendMsg(std::static_pointer_cast<MsgBase>(tip));
        return;
    }
    mIsSuc = false;
    SetTexts(analysis, TOP_TITLE_FAIL);
    if (mBtnRecord)
        mBtnRecord->GetNode()->SetActive(false);
    Open();
}

void UIClueAnaResultHelper::Open() { GetNode()->SetActive(true); }

void UIClueAnaResultHelper::OnCloseClick()
{
    if (!IsShown())
        return;
    // Copied because close may lead to another ShowResult, which would replace mCloseAction while
    // it runs.
    auto close = mCloseAction;
    const bool suc = mIsSuc;
    Hide();
    if (close)
        close(suc);
}

void UIClueAnaResultHelper::OnRecordClick()
{
    if (IsShown() && mRecordAction)
        mRecordAction();
}

void UIClueAnaResultHelper::Hide()
{
    mPending = false;
    ++mSerial;
    GetNode()->SetActive(false);
}
