/*
 * Shows a banner for each stage of a questioning scene and decides how it ends. ShowTip first
 * settles whatever the previous banner left waiting, then sets up the picture, the retry button
 * and the mask. Banners other than failure get a timer that hides them; failure waits for
 * OnRetryClick, which sends the retry and stop messages. mPendingStep holds the one timer that may
 * be waiting, with 0 for none, and mAfter holds an action that has not run yet.
 */
#include "reading/AskTipHelper.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoColor.h"
#include "framework/MsgIds.h"
#include "framework/MsgRecords.h"
#include "framework/Prefabs.h"
#include "framework/UIPictures.h"
#include "reading/BtnTriggerHelper.h"

namespace {
// Used only for the console line printed when mAutoRetry is set.
const char* BannerText(eAskTipType type)
{
    switch (type) {
    case eAskTipType::ASK_TIP_TYPE_START: return "开始辩驳";
    case eAskTipType::ASK_TIP_TYPE_SUC: return "辩驳成功";
    case eAskTipType::ASK_TIP_TYPE_FAIL: return "辩驳失败";
    case eAskTipType::ASK_TIP_TYPE_REASON: return "推理成功";
    }
    return "";
}
}

void AskTipHelper::Start()
{
    MsgIds = { ChannelUI::UIShowAskTip };
    RegistMsg(MsgIds);
    // mWired is set only once a button exists, and keeps a repeated Start from adding a second
    // listener.
    if (!mWired && mBtnRetry) {
        mWired = true;
        mBtnRetry->onClick.AddListener([this] { OnRetryClick(); });
    }
}

void AskTipHelper::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowAskTip: {
        auto& tip = msg.As<MsgData<eAskTipType>>();
        ShowTip(tip.data, tip.Func);
        break;
    }
    default: LogUnhandled(msg); break;
    }
}

void AskTipHelper::ShowTip(eAskTipType type, std::function<void()> after)
{
    // A banner that replaces one still waiting: its hide is dropped, but a
    // reasoning banner's action still runs, or its result would never show.
    FinishPending();
    mType = type;
    // Each new banner allows one retry again.
    mRetrySent = false;
    Display();
    const char* picture = PIC_START;
    switch (type) {
    case eAskTipType::ASK_TIP_TYPE_START: picture = PIC_START; break;
    case eAskTipType::ASK_TIP_TYPE_SUC: picture = PIC_SUC; break;
    case eAskTipType::ASK_TIP_TYPE_FAIL: picture = PIC_FAIL; break;
    case eAskTipType::ASK_TIP_TYPE_REASON: picture = PIC_REASON; break;
    }
    if (mIVTip)
        mIVTip->SetSprite(UIPictures::Get(picture));
    // The button and the mask are set both ways, so a banner that follows a failure also clears
    // what the failure had switched on.
    const bool fail = type == eAskTipType::ASK_TIP_TYPE_FAIL;
    if (mBtnRetry) {
        mBtnRetry->GetNode()->SetActive(fail);
        mBtnRetry->SetInteractable(fail);
    }
    if (mMask)
        mMask->SetActive(fail);
    if (mAutoRetry) {
        std::printf("【%s】\n", BannerText(type));
        std::fflush(stdout);
    }

    if (fail) {
        // Without mAutoRetry no timer is started and the banner stays until the tap. The timed
        // retry goes through OnRetryClick, so it obeys the same checks as a tap.
        if (mAutoRetry)
            mPendingStep = Invoke([this] {
                // This step is already running, so its id is cleared first; otherwise OnRetryClick
                // would try to stop the very step that called it.
                mPendingStep = 0;
                OnRetryClick();
            }, TIP_SECONDS);
        return;
    }
    // Other banner types ignore `after`, so a caller cannot rely on it to run for them.
    if (type == eAskTipType::ASK_TIP_TYPE_REASON)
        mAfter = std::move(after);
    mPendingStep = Invoke([this] {
        mPendingStep = 0;
        if (auto after = std::move(mAfter)) {
            // A moved-from std::function has an unspecified value, so it is emptied explicitly;
            // otherwise a later FinishPending could find an action there.
            mAfter = nullptr;
            after();
        }
        Hide();
    }, TIP_SECONDS);
}

void AskTipHelper::FinishPending()
{
    if (mPendingStep)
        StopCoroutine(mPendingStep);
    mPendingStep = 0;
    // The action leaves the member before it is called, so if it leads back here it is not run a
    // second time.
    if (auto after = std::move(mAfter)) {
        mAfter = nullptr;
        after();
    }
}

void AskTipHelper::OnRetryClick()
{
    // One retry per failure: a second tap while the banner fades out would
    // load the chapter once more.
    if (mType != eAskTipType::ASK_TIP_TYPE_FAIL || !ISDisplay() || mRetrySent)
        return;
    // Set before the messages go out, so a call arriving while they are handled is already turned
    // away.
    mRetrySent = true;
    if (mBtnRetry)
        mBtnRetry->SetInteractable(false);
    // In an automatic run the timer may still be waiting when the button is tapped.
    if (mPendingStep)
        StopCoroutine(mPendingStep);
    mPendingStep = 0;
    engine::Log::Info("辩驳失败，重新开始");
    SendMsg(static_cast<uint16_t>(ChannelLogic::RetryAsk));
    SendMsg(static_cast<uint16_t>(ChannelUI::UIStopAsk));
    Hide();
}

void AskTipHelper::RegisterDefaultPrefab()
{
    if (Prefabs::Has(PREFAB))
        return;
    Prefabs::Register(PREFAB, [](engine::Node* parent) {
        auto* node = engine::Node::Create("AskTipHelper", parent);
        node->Rect().Stretch();

        // Only the failure banner blocks the screen: the reader must retry.
        auto* mask = engine::Node::Create("Mask", node);
        mask->Rect().Stretch();
        // The image has no sprite and serves as a dark sheet; its raycast setting is left alone,
        // unlike the banner's, because it has to catch taps.
        mask->AddComponent<engine::Image>()->SetColor({ 0.02f, 0.03f, 0.06f, 0.6f });
        mask->SetActive(false);

        auto* tipNode = engine::Node::Create("IVTip", node);
        tipNode->Rect().sizeDelta = { 840, 210 };
        tipNode->Rect().anchoredPosition = { 0, 120 };
        auto* tip = tipNode->AddComponent<engine::Image>();
        tip->SetSprite(UIPictures::Get(PIC_START));
        // The banner picture lets taps through, so reading can go on beneath it.
        tip->raycastTarget = false;

        auto* retryNode = engine::Node::Create("BtnRetry", node);
        retryNode->Rect().sizeDelta = { 300, 96 };
        retryNode->Rect().anchoredPosition = { 0, -80 };
        auto* retryImage = retryNode->AddComponent<engine::Image>();
        retryImage->SetSprite(UIPictures::Get(UIPictures::BTN_SURE));
        retryImage->SetType(engine::eImageType::Sliced);
        auto* retry = retryNode->AddComponent<engine::Button>();
        retry->targetGraphic = retryImage;
        auto* text = engine::Node::Create("Text", retryNode);
        text->Rect().Stretch();
        auto* label = text->AddComponent<engine::Label>();
        label->SetFontSize(36);
        label->SetAlignment(engine::eAlignment::MiddleCenter);
        label->SetColor(DwpoColor::GetColor("#1A1712"));
        label->SetText("重试");
        // Leaves the tap to the button's own image behind the caption.
        label->raycastTarget = false;
        retryNode->AddComponent<BtnTriggerHelper>();
        // Starts hidden like the mask; ShowTip turns both on for a failure.
        retryNode->SetActive(false);

        auto* panel = node->AddComponent<AskTipHelper>();
        panel->mIVTip = tip;
        panel->mBtnRetry = retry;
        panel->mMask = mask;
        panel->HideNow();
        return node;
    });
}
