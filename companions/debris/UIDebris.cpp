/*
 * Draws the clue panel and hands the reader's ticks and presses to mLogic, which is tested for
 * null before each use. DOShowDebris resets whatever an earlier opening left and displays the
 * panel; ShowClueList then fills the row, or shows an empty or error state. The countdown and the
 * result card are separate helpers that this class starts, stops and forwards to. mItems holds the
 * cards in row order and mDictIDIndex maps a clue id to its place there, so the two are filled and
 * cleared together.
 */
#include "companions/debris/UIDebris.h"

#include <algorithm>
#include <string>

#include "companions/debris/ItemClueHelper.h"
#include "companions/debris/LogicDebris.h"
#include "companions/debris/UIClueAnaCountDown.h"
#include "companions/debris/UIClueAnaResultHelper.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/Scrollbar.h"
#include "framework/OnClickDelayAction.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIStateHelper.h"
#include "framework/UITitleBase.h"

namespace {
std::string ChooseText(int num) { return "已选（" + std::to_string(num) + "条）"; }
std::string ClueText(size_t num) { return "线索（" + std::to_string(num) + "条）"; }
}

// Also called by DOShowDebris, so mWired keeps each button from getting its listener twice. The
// handlers read mLogic when pressed, so it may be set after the wiring.
void UIDebris::Start()
{
    if (mWired)
        return;
    mWired = true;
    if (mBtnLeft)
        mBtnLeft->onClick.AddListener([this] { OnLeftClick(); });
    if (mBtnRight)
        mBtnRight->onClick.AddListener([this] { OnRightClick(); });
    if (mBtnTip)
        OnClickDelayAction::SetDelayClickListener(mBtnTip, [this] {
            if (mLogic)
                mLogic->DOShowTip();
        });
    if (mBtnStartAna)
        OnClickDelayAction::SetDelayClickListener(mBtnStartAna, [this] {
            if (mLogic)
                mLogic->StartAnalysis();
        });
}

void UIDebris::DOShowDebris(bool needAny)
{
    Start();
    if (mTitlePanel)
        mTitlePanel->setBaseTitleUI(
            [this] {
                // Closing through the logic drops answers still on their way.
                auto close = std::make_shared<MsgUIDebris>();
                close->Show = false;
                SendMsg(std::static_pointer_cast<MsgBase>(close));
            },
            [this] { OpenNote(); }, eBaseTitleUIType::TITLE_TYPE_DEBRIS);
    ClearItems();
    ShowSelectedNum(0);
    // Stop drops the finish action, so a countdown from an earlier opening cannot go on to start
    // an analysis in this one.
    if (mCountDownHelper)
        mCountDownHelper->Stop();
    if (mAnaResultHelper)
        mAnaResultHelper->Hide();
    ShowAnalysisBtn(needAny);
    ShowTipBtn(needAny);
    Display();
}

void UIDebris::ShowTipBtn(bool show)
{
    if (mBtnTip)
        mBtnTip->GetNode()->SetActive(show);
}

void UIDebris::ShowAnalysisBtn(bool needAny)
{
    if (mBtnStartAna)
        mBtnStartAna->GetNode()->SetActive(needAny);
}

// Tells three cases apart: no value means the request failed and offers a retry, an empty list
// shows the empty state, and anything else builds one card per clue. Old cards are removed in all
// three.
void UIDebris::ShowClueList(const std::optional<std::vector<JClueInfo>>& clues)
{
    if (!clues || clues->empty()) {
        if (mPanelContent)
            mPanelContent->SetActive(false);
        if (mStateHelper) {
            if (!clues)
                mStateHelper->SetState(eDataState::TYPE_ERROR_NET, [this] {
                    if (mLogic)
                        mLogic->RequestDebrisList();
                });
            else
                mStateHelper->SetState(eDataState::TYPE_EMPTY_DEBRIS);
        }
        ClearItems();
        if (mTVClueCount)
            mTVClueCount->SetText(ClueText(0));
        return;
    }
    if (mPanelContent)
        mPanelContent->SetActive(true);
    if (mStateHelper)
        mStateHelper->SetState(eDataState::TYPE_HIDE);
    ClearItems();
    for (const auto& clue : *clues) {
        ItemClueHelper* item = mItemClueHelper && mScrollContent ? mItemClueHelper(mScrollContent) : nullptr;
        if (!item)
            continue;
        item->SetData(clue, [this](bool isOn, const JClueInfo& info) {
            if (mLogic)
                mLogic->ChangeClueSelect(isOn, info);
        });
        // The index is taken before the push, so the first card gets 0. Skipped clues take no
        // index, and for a repeated clueid the later card wins.
        mDictIDIndex[clue.clueid] = static_cast<int>(mItems.size());
        mItems.push_back(item);
    }
    if (mTVClueCount)
        mTVClueCount->SetText(ClueText(clues->size()));
    if (mScrollBar)
        mScrollBar->SetValue(0);
}

void UIDebris::ChooseItem(int clueid)
{
    auto it = mDictIDIndex.find(clueid);
    if (it == mDictIDIndex.end() || it->second < 0 || it->second >= static_cast<int>(mItems.size()))
        return;
    mItems[it->second]->ChangePayChoose();
}

void UIDebris::UnChooseAll()
{
    for (auto* item : mItems)
        item->UnChoose();
}

void UIDebris::ShowSelectedNum(int num)
{
    if (mTVChooseCount)
        mTVChooseCount->SetText(ChooseText(num));
}

void UIDebris::ShowAnaResult(const JClueAnalysis& analysis)
{
    if (!mAnaResultHelper)
        return;
    mAnaResultHelper->ShowResult(
        analysis,
        [this](bool isSuc) {
            if (mLogic)
                mLogic->CloseResult(isSuc);
        },
        [this] { OpenNote(); });
}

bool UIDebris::StartCountDown(std::function<void()> finish)
{
    return mCountDownHelper && mCountDownHelper->StartCountDown(std::move(finish));
}

bool UIDebris::IsResultPending() const { return mAnaResultHelper && mAnaResultHelper->IsPending(); }

// Looks again every half second while the result waits behind the banner. The polling ends by
// itself once the result is closed or hidden, because IsPending is then false.
void UIDebris::CloseResultWhenShown()
{
    if (!mAnaResultHelper || !mAnaResultHelper->IsPending())
        return;
    if (mAnaResultHelper->IsShown()) {
        mAnaResultHelper->OnCloseClick();
        return;
    }
    // Still behind the success banner: look again in a moment.
    Invoke([this] { CloseResultWhenShown(); }, 0.5);
}

void UIDebris::OpenNote() { SendMsg(MsgBaseUI(ChannelUI::UIShowReasonNote, true)); }

void UIDebris::ClearItems()
{
    // The cards' nodes are destroyed here, so the list and the map must be emptied at once or
    // ChooseItem could reach a dead card.
    for (auto* item : mItems)
        engine::Node::Destroy(item->GetNode());
    mItems.clear();
    mDictIDIndex.clear();
}

void UIDebris::Hide()
{
    ClearItems();
    ShowSelectedNum(0);
    if (mCountDownHelper)
        mCountDownHelper->Stop();
    if (mAnaResultHelper)
        mAnaResultHelper->Hide();
    mScrollTween.Kill();
    UIBase::Hide();
}

void UIDebris::ScrollTo(float target)
{
    if (!mScrollBar)
        return;
    // The arrow steps can overshoot: 0.8 + 0.4 gives 1.2, which becomes 1, and 0.3 - 0.4 becomes
    // 0.
    target = std::clamp(target, 0.0f, 1.0f);
    // Two tweens on one bar would fight over its value, so the earlier one goes first.
    mScrollTween.Kill();
    auto* bar = mScrollBar;
    mScrollTween = engine::Tweens::To(std::function<float()>([bar] { return bar->Value(); }),
        std::function<void(float)>([bar](float v) { bar->SetValue(v); }), target, SCROLL_SECONDS)
                       .SetLink(this);
}

void UIDebris::OnLeftClick()
{
    if (!mScrollBar)
        return;
    float value = mScrollBar->Value();
    ScrollTo(value <= 0 ? 0 : value - SCROLL_STEP);
}

void UIDebris::OnRightClick()
{
    if (!mScrollBar)
        return;
    float value = mScrollBar->Value();
    // At the right end the next press goes back to the start: from 0 the stops are 0.4, 0.8, 1 and
    // then 0. The left arrow does not wrap and stays at 0. A press during a scroll steps from the
    // value reached so far.
    ScrollTo(value >= 1 ? 0 : value + SCROLL_STEP);
}
