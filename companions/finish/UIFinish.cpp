/*
 * Runs the screen shown when the story stops, from the message that opens it to the request that
 * leads back into reading. DoShow copies the message into mMsg, picks the ending or the failure
 * face and starts the fades; DoClose drops that state. Revive and re-read share one answer
 * handler, which either resumes reading or plays an advertisement and notes in mPendingReward
 * which request to repeat after the reward. Showing and closing both change mShowSerial, so
 * delayed steps can tell that their screen is gone.
 */
#include "companions/finish/UIFinish.h"

#include "companions/finish/FinishRecords.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "framework/DwpoString.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIPictures.h"
#include "net/MsgHttpBack.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "platform/DwpoUmengAna.h"
#include "platform/GroMoreAdUtils.h"
#include "startup/GlobalGameConfig.h"
#include "story/StoryEnums.h"

namespace {

constexpr int kTypeCopyFinish = static_cast<int>(eBranchType::BRANCH_COPY_FINISH);

// A template may leave a button out; a null one is skipped.
void Show(engine::Button* button, bool show)
{
    if (button)
        button->GetNode()->SetActive(show);
}

void SetPicture(engine::Image* image, const char* name)
{
    if (image)
        image->SetSprite(UIPictures::Get(name));
}

// What differs between endings: the title picture, the event tracked, and whether that event is
// given the chapter.
struct EndingKind {
    const char* title;
    const char* event;
    bool withChapter;
};

// The entries are static, so the returned pointer stays valid. An unlisted type gives null. A
// branch ending and one that goes on share a title picture but are tracked as different events.
const EndingKind* EndingOf(int finishType)
{
    static const EndingKind pause { "Read/ending_wwdx_title", DwpoUmengAna::EVENT_PAUSE_END, true };
    static const EndingKind branch { "Read/ending_otherend_title", DwpoUmengAna::EVENT_BRANCH_END, true };
    static const EndingKind all { "Read/ending_end_title", DwpoUmengAna::EVENT_ALL_END, false };
    static const EndingKind goesOn { "Read/ending_otherend_title", DwpoUmengAna::EVENT_BRANCH_END_CONTINUE, true };
    switch (static_cast<eFinishType>(finishType)) {
    case eFinishType::FINISH_TYPE_PAUSE: return &pause;
    case eFinishType::FINISH_TYPE_BRANCH: return &branch;
    case eFinishType::FINISH_TYPE_ALL: return &all;
    case eFinishType::FINISH_TYPE_BRANCH_CONTINUE: return &goesOn;
    }
    return nullptr;
}

} // namespace

void UIFinish::Start()
{
    UIBridgeBase::Start();
    MsgIds = { ChannelUI::UIFinishState, ChannelUI::ReqRevive, ChannelUI::ReqRetryChapter };
    RegistMsg(MsgIds);
    // The listeners are added once only; a second Start would otherwise make one tap act twice.
    if (mWired)
        return;
    mWired = true;
    auto wire = [](engine::Button* button, std::function<void()> action) {
        if (button)
            button->onClick.AddListener(std::move(action));
    };
    wire(mBtnRevive, [this] { OnReviveClick(); });
    wire(mBtnRetry, [this] { OnRereadClick(); });
    wire(mBtnReadStore, [this] { OnReadStoreClick(); });
    wire(mBtnJumpMenu, [this] { OnJumpMenuClick(); });
    wire(mBtnMaker, [this] { OnMakerClick(); });
    wire(mBtnGroup, [this] { OnGroupClick(); });
}

void UIFinish::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIFinishState: {
        auto& finish = msg.As<MsgUIFinish>();
        if (finish.Show)
            DoShow(finish);
        else
            DoClose();
        break;
    }
    case ChannelUI::ReqRevive: OnReadAnswer(msg.As<MsgHttpBack>(), ePendingReward::REVIVE); break;
    case ChannelUI::ReqRetryChapter: OnReadAnswer(msg.As<MsgHttpBack>(), ePendingReward::REREAD); break;
    default: LogUnhandled(msg); break;
    }
}

// ---- showing and closing ----

void UIFinish::DoShow(const MsgUIFinish& msg)
{
    // The buttons, the advertisement and the timer need the message long after this call, so a
    // copy is kept.
    mMsg = std::make_shared<MsgUIFinish>(msg);
    // Only a side ending's way on is kept, and only "继续" takes it.
    mActionHide = msg.Type == kTypeCopyFinish ? msg.ActionHide : nullptr;
    // Cleared in the copy so that mActionHide is the one holder of the way on, and it can't run
    // twice.
    mMsg->ActionHide = nullptr;
    mPendingReward = ePendingReward::NONE;
    ++mShowSerial;
    if (mTVDesc)
        mTVDesc->SetText(msg.Title);
    if (msg.IsFinish)
        ShowEndingFace(msg);
    else
        ShowFailureFace(msg);
    // The face has just set the picture, so the size has to be taken after it.
    if (mIVTitle)
        mIVTitle->SetNativeSize();
    Display();
    StartFadeIn();
    if (mAutoAct) {
        // If a second ending comes up within the three seconds, the first timer holds the old
        // serial and does nothing.
        int serial = mShowSerial;
        Invoke([this, serial] {
            if (serial == mShowSerial)
                AutoAct();
        },
            AUTO_SECONDS);
    }
    engine::Node::MarkSceneDirty();
}

void UIFinish::ShowEndingFace(const MsgUIFinish& msg)
{
    Show(mBtnRevive, false);
    Show(mBtnReadStore, false);
    Show(mBtnRetry, false);
    Show(mBtnJumpMenu, true);
    Show(mBtnMaker, true);
    Show(mBtnGroup, true);
    SetPicture(mIVBack, "Read/main_interface_bg");
    const EndingKind* kind = EndingOf(msg.FinishType);
    // An unlisted type keeps the buttons and background set above, but the title picture stays as
    // it was and nothing is tracked.
    if (!kind)
        return;
    SetPicture(mIVTitle, kind->title);
    DwpoUmengAna::TrackEvent(kind->event, DwpoUmengAna::EndingValues(msg.ChapterID, msg.BranchID, kind->withChapter));
    // The revive button, hidden above, comes back as the way on. Its click is decided by Type, not
    // by FinishType, so the message must carry a matching pair.
    if (static_cast<eFinishType>(msg.FinishType) == eFinishType::FINISH_TYPE_BRANCH_CONTINUE) {
        Show(mBtnRevive, true);
        if (mBtnRevived)
            mBtnRevived->SetText("继续");
    }
}

void UIFinish::ShowFailureFace(const MsgUIFinish& msg)
{
    Show(mBtnRevive, true);
    Show(mBtnReadStore, true);
    Show(mBtnRetry, true);
    Show(mBtnJumpMenu, false);
    Show(mBtnMaker, false);
    Show(mBtnGroup, false);
    // The label may still read "继续" from an earlier side ending.
    if (mBtnRevived)
        mBtnRevived->SetText("原地复活");
    // Every failure type other than a death gets the failure pictures and event.
    const bool dead = msg.Type == static_cast<int>(eBranchType::BRANCH_DEAD);
    SetPicture(mIVBack, dead ? "Read/ending_dead_bg" : "Read/ending_failure_bg");
    SetPicture(mIVTitle, dead ? "Read/ending_dead_title" : "Read/ending_failure_title");
    DwpoUmengAna::TrackEvent(dead ? DwpoUmengAna::EVENT_DEAD : DwpoUmengAna::EVENT_END_FAIL,
        DwpoUmengAna::EndingValues(msg.ChapterID, msg.BranchID));
}

void UIFinish::StartFadeIn()
{
    // Fades of an earlier showing must stop first, or two tweens would write the same value.
    mTitleFade.Kill();
    mLineGrow.Kill();
    mTextFade.Kill();
    // The start values are set at once, not by the tweens, so nothing flashes up during the delay.
    // With 0.5 seconds of delay and 2 of fading, all is visible after 2.5 seconds.
    if (mIVTitle)
        mIVTitle->SetAlpha(0);
    if (mTVDesc)
        mTVDesc->SetAlpha(0);
    if (mIVLine)
        mIVLine->GetNode()->Rect().localScale = { 0, 1 };
    if (mIVTitle) {
        auto* title = mIVTitle;
        mTitleFade = engine::Tweens::To([title] { return title->GetColor().a; }, [title](float a) { title->SetAlpha(a); }, 1,
            FADE_SECONDS)
                         .SetDelay(FADE_DELAY)
                         .SetLink(this);
    }
    if (mIVLine)
        mLineGrow = engine::Tweens::Scale(mIVLine->GetNode(), { 1, 1 }, FADE_SECONDS).SetDelay(FADE_DELAY).SetLink(this);
    // Reads mMsg, so DoShow has to store it first. With an empty title the label simply stays
    // transparent.
    if (mTVDesc && mMsg && !mMsg->Title.empty()) {
        auto* text = mTVDesc;
        mTextFade = engine::Tweens::To([text] { return text->GetColor().a; }, [text](float a) { text->SetAlpha(a); }, 1,
            FADE_SECONDS)
                        .SetDelay(FADE_DELAY)
                        .SetLink(this);
    }
}

void UIFinish::Hide()
{
    // Hiding never continues the story: a side ending goes on from "继续" only
    // (going to the main menu or loading a slot also hides this screen).
    UIBridgeBase::Hide();
    // A line still growing would work against the shrinking that starts here.
    mLineGrow.Kill();
    if (mIVLine)
        mLineGrow = engine::Tweens::Scale(mIVLine->GetNode(), { 0, 1 }, LINE_SHRINK_SECONDS).SetLink(this);
}

void UIFinish::DoClose()
{
    // Skips the hiding when the screen is already closed. The state below is reset in any case,
    // and the new serial disarms a waiting timer or reward confirmation.
    if (mMsg || ISDisplay())
        Hide();
    mMsg.reset();
    mActionHide = nullptr;
    mPendingReward = ePendingReward::NONE;
    ++mShowSerial;
}

// ---- revive and re-read ----

void UIFinish::OnReviveClick()
{
    if (!mMsg)
        return;
    if (mMsg->Type == kTypeCopyFinish) {
        // The action is taken out before DoClose, which would clear it, and run afterwards, so
        // that an ending it might show is not closed again. A moved-from function has no defined
        // content, hence the explicit null.
        auto goOn = std::move(mActionHide);
        mActionHide = nullptr;
        DoClose();
        if (goOn)
            goOn();
        return;
    }
    SendRevive();
}

void UIFinish::SendRevive()
{
    // Also reached from the reward confirmation, not just from a tap, so the message is checked
    // here again.
    if (!mMsg)
        return;
    NetCommands::Revive(mMsg->BranchID, mMsg->ChapterID).Send(this);
}

void UIFinish::OnRereadClick()
{
    if (!mMsg)
        return;
    // The dialog can outlive this panel; the token tells whether the panel still exists when the
    // reader agrees.
    auto alive = AliveToken();
    MsgUIDialog dialog;
    dialog.ShowText = "是否确定重读本章？";
    dialog.CanClickDismiss = true;
    dialog.FunSure = [this, alive] {
        if (!alive.expired())
            SendReread();
    };
    SendMsg(dialog);
}

void UIFinish::SendReread()
{
    // The screen may have closed while the dialog was open.
    if (!mMsg)
        return;
    NetCommands::RetryChapter(mMsg->ChapterID).Send(this);
}

void UIFinish::OnReadAnswer(const MsgHttpBack& back, ePendingReward kind)
{
    auto answer = back.ChangeDataToClass<JStartRead>();
    if (!answer) {
        ShowToast(DwpoString::FAILE_JSON_PARSE, eToastIconType::TYPE_WRONG, 2);
        return;
    }
    // Only code 1 with data counts as success; otherwise the server's own message is shown.
    if (answer->code != 1 || !answer->data) {
        ShowToast(answer->msg, eToastIconType::TYPE_WRONG, 2);
        return;
    }
    // The gate travels beside the reading state in the same answer.
    auto gate = back.ChangeDataToClass<JReadGate>();
    const std::optional<JPayInfo> pay = gate && gate->data ? gate->data->payinfo : std::nullopt;
    // Any one of the three conditions holds the answer back. With showad 1 the advertisement
    // plays; with showshare 1 and showad 0 only a warning is logged; with both 0 and isbuy 1
    // reading goes on. An answer without payinfo isn't gated.
    if (pay && (pay->showshare > 0 || pay->showad > 0 || pay->isbuy == 0)) {
        if (pay->showad == 1) {
            // The screen closed while the request was under way, so no advertisement is started.
            if (!mMsg)
                return;
            // Noted before the advertisement starts, because ShowADStatus drops a reward that
            // nothing waits for.
            mPendingReward = kind;
            BridgeDwpo::ShowAD(this, GroMoreAdUtils::ADCODE_DEAD(), eBridgeFlag::FLAG_AD_RELIVE, "");
        } else {
            engine::Log::Warning("复活或重读需要分享解锁，这里不提供分享：" + back.JsonMsg.substr(0, 200));
        }
        return;
    }
    // A chapter id of 0 or less means there is nothing to read. Otherwise the logic gets the
    // reading state before the reading screen is told to show, and this screen closes last.
    if (answer->data->chapterinfo.chapterid > 0) {
        SendMsg(MsgData<JStartRead>(ChannelLogic::ShowReadWithRevive, *answer->data));
        SendMsg(MsgBaseUI(ChannelUI::UIShowRead, true));
        DoClose();
        return;
    }
    ShowToast(DwpoString::DATA_ERROR, eToastIconType::TYPE_WRONG, 2);
}

void UIFinish::ShowADStatus(const PADInfo& info)
{
    // Reports for other advertisements are ignored, and so is the start of play, which decides
    // nothing yet.
    if (info.flag != eBridgeFlag::FLAG_AD_RELIVE || info.status == static_cast<int>(eADStatus::STATUS_PLAY_START))
        return;
    HideLoading();
    if (info.status != static_cast<int>(eADStatus::STATUS_WARD)) {
        // The video failed or was closed early: the reader may press again.
        mPendingReward = ePendingReward::NONE;
        return;
    }
    // DoClose clears the pending request, so a reward that arrives after closing ends here.
    if (mPendingReward == ePendingReward::NONE || !mMsg) {
        engine::Log::Warning("没有等待奖励的复活或重读，忽略这次奖励");
        return;
    }
    ConfirmReward();
}

// Needs mMsg set; ShowADStatus checks it before calling.
void UIFinish::ConfirmReward()
{
    ReqSureShareInfo sure;
    sure.type = eSureShareType::TYPE_DEAD;
    sure.actype = eActionType::TYPE_AD;
    sure.chapterid = mMsg->ChapterID;
    sure.branchid = mMsg->BranchID;
    auto alive = AliveToken();
    const int serial = mShowSerial;
    NetCommands::SureShare(sure)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                ShowToast(std::string(DwpoString::RELIVE_FAIL) + error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive, serial](ResponseInfo<EmptyCls>&) {
            // The screen was closed or shows another ending by now, so repeating the request would
            // act on the wrong one.
            if (alive.expired() || serial != mShowSerial)
                return;
            // Repeat the request that waited for the reward: a re-read stays a re-read.
            ePendingReward pending = mPendingReward;
            // Cleared before sending, since the repeated request can be gated again and then sets
            // it anew.
            mPendingReward = ePendingReward::NONE;
            if (pending == ePendingReward::REVIVE)
                SendRevive();
            else if (pending == ePendingReward::REREAD)
                SendReread();
        })
        .Send(this);
}

// ---- the other buttons ----

void UIFinish::OnReadStoreClick()
{
    MsgUIStore store;
    store.Type = 1;
    SendMsg(store);
}

// Closing drops a side ending's way on without running it, so going to the menu doesn't continue
// the story.
void UIFinish::OnJumpMenuClick()
{
    SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
    SendMsg(static_cast<uint16_t>(ChannelLogic::MenuShow));
    DoClose();
}

void UIFinish::OnMakerClick()
{
    MsgMaker maker;
    if (mMsg)
        maker.eggchapterinfo = mMsg->eggchapterinfo;
    SendMsg(maker);
}

void UIFinish::OnGroupClick()
{
    const auto& config = GlobalGameConfig::Instance().mConfigData.config;
    if (!config) {
        engine::Log::Error("没有服务器配置，无法打开群聊");
        return;
    }
    // The pointers lead into the global configuration, not to copies.
    Bridge::OpenQQGroup(&config->qqgroupkey, &config->qqgroup);
}

void UIFinish::AutoAct()
{
    if (!mMsg || !ISDisplay())
        return;
    // A side ending always goes on by itself, a failure only with mAutoRevive. Other endings stay
    // up, as they have no way on to press.
    if (mMsg->Type == kTypeCopyFinish || (!mMsg->IsFinish && mAutoRevive))
        OnReviveClick();
}
