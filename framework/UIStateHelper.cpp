/*
 * Builds a hidden overlay and switches it between empty and error states. SetState stores the
 * state and the retry action, then fills the widgets from StatePicture and StateText. A press on
 * the retry button goes to OnRetry, which checks both stored values again before it runs the
 * action.
 */
#include "framework/UIStateHelper.h"

#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/DwpoString.h"
#include "framework/UINodes.h"
#include "framework/UIPictures.h"

const char* UIStateHelper::StatePicture(eDataState state)
{
    // There is no default label, so a compiler that checks enum switches can point out a state
    // added without a picture.
    switch (state) {
    case eDataState::TYPE_ERROR_NET: return "Read/net_abnormal_icon";
    case eDataState::TYPE_EMPTY_REASON_NOTE:
    case eDataState::TYPE_EMPTY_DEBRIS: return "Read/pieces_blank_icon";
    case eDataState::TYPE_EMPTY_MAP: return "Read/illustration_blank_icon";
    case eDataState::TYPE_HIDE: break;
    }
    return "";
}

const char* UIStateHelper::StateText(eDataState state)
{
    switch (state) {
    case eDataState::TYPE_ERROR_NET: return DwpoString::NET_ERROR_TIP;
    case eDataState::TYPE_EMPTY_REASON_NOTE: return DwpoString::REASON_NOTE_EMPTY_TIP;
    case eDataState::TYPE_EMPTY_DEBRIS: return DwpoString::DEBRIS_EMPTY_TIP;
    case eDataState::TYPE_EMPTY_MAP: return DwpoString::MAP_EMPTY_TIP;
    case eDataState::TYPE_HIDE: break;
    }
    return "";
}

UIStateHelper* UIStateHelper::Create(engine::Node* parent)
{
    using namespace UINodes;
    auto* node = MakeStretched("UIStateHelper", parent);
    auto* helper = node->AddComponent<UIStateHelper>();
    helper->mIVState = MakeImage(MakeNode("IVState", node, { 0.5f, 0.5f }, { 0, 80 }, { 240, 240 }), nullptr);
    helper->mTVState = MakeLabel("TVState", node, { 0.5f, 0.5f }, { 0, -90 }, { 1200, 80 }, 34);
    helper->mTVState->SetColor(DwpoColor::GetColor(DwpoColor::C_DDDDDD));
    helper->mBtnRetry = MakeButton("BtnRetry", node, { 0.5f, 0.5f }, { 0, -200 }, { 280, 88 }, "Common/btn_primary");
    auto* retryText = MakeLabel("TVRetry", helper->mBtnRetry->GetNode(), { 0.5f, 0.5f }, { 0, 0 }, { 280, 88 }, 32);
    retryText->SetText("重试");
    retryText->SetColor(DwpoColor::GetColor(DwpoColor::C_0E0E0E));
    // The listener holds a bare pointer, so the helper must live as long as its button.
    helper->mBtnRetry->onClick.AddListener([helper] { helper->OnRetry(); });
    node->SetActive(false);
    return helper;
}

void UIStateHelper::SetState(eDataState state, std::function<void()> retryAction)
{
    mCurrType = state;
    // Replaced on every call, even when hiding: a call without an action drops the previous one.
    mActionRetry = std::move(retryAction);
    GetNode()->SetActive(state != eDataState::TYPE_HIDE);
    if (state == eDataState::TYPE_HIDE)
        return;
    if (mIVState) {
        mIVState->SetSprite(UIPictures::Get(StatePicture(state)));
        // Replaces the 240 × 240 size given in Create with the sprite's own, so it has to follow
        // SetSprite.
        mIVState->SetNativeSize();
    }
    if (mTVState)
        mTVState->SetText(StateText(state));
    // Tests the member, because retryAction has already been moved from.
    if (mBtnRetry)
        mBtnRetry->GetNode()->SetActive(state == eDataState::TYPE_ERROR_NET && mActionRetry);
}

void UIStateHelper::OnRetry()
{
    if (mCurrType == eDataState::TYPE_ERROR_NET && mActionRetry) {
        // The action may set a new state (and so a new action): run a copy.
        auto retry = mActionRetry;
        retry();
    }
}
