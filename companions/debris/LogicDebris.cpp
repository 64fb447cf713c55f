/*
 * Runs the deduction panel: it loads the clues for a chapter and content id, tracks the ticked
 * ones, sends them for analysis and handles hints. List and analysis answers are accepted only if
 * they belong to the request last stored. Delayed steps and the hint callbacks instead compare the
 * mOpenSerial they captured, which changes whenever the panel is opened or closed. With the mAuto
 * flags set the same methods also play the panel without a reader, trying a hint or going through
 * combinations until one is right or the tries run out.
 */
#include "companions/debris/LogicDebris.h"

#include <algorithm>

#include "companions/debris/UIDebris.h"
#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "framework/DwpoString.h"
#include "net/MsgHttpBack.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgeRecords.h"
#include "reading/ReadEnums.h"
#include "startup/AppSettings.h"
#include "story/Constant.h"
#include "story/QznUtils.h"

using engine::Log;

void LogicDebris::Start()
{
    LogicBridgeBase::Start();
    MsgIds = { ChannelLogic::LogicDebrisEntry, ChannelLogic::ReqDebrisList, ChannelLogic::ReqAnalysis };
    RegistMsg(MsgIds);
}

void LogicDebris::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::LogicDebrisEntry: {
        auto& debris = msg.As<MsgUIDebris>();
        if (debris.Show) {
            DOShowDebris(debris);
        } else {
            // The new serial makes steps scheduled during this opening do nothing when their time
            // comes.
            ++mOpenSerial;
            mAutoRunning = mAutoWaitingAd = mAutoSearching = mAutoWrong = false;
            if (mUI)
                mUI->Hide();
        }
        break;
    }
    case ChannelLogic::ReqDebrisList: DOShowDebrisList(msg); break;
    case ChannelLogic::ReqAnalysis: DOShowAnalysis(msg); break;
    default: LogUnhandled(msg); break;
    }
}

// ---- opening ----

void LogicDebris::DOShowDebris(MsgUIDebris& msg)
{
    // Opening resets everything left from the last time, above all mAnalysing and its request; a
    // stale true there would make CanAnalysis refuse each new try.
    ++mOpenSerial;
    // Keeps the message itself, since its chapter and content ids are needed for later requests.
    // It has to be owned by a shared_ptr, or shared_from_this() fails.
    mMsgDebris = std::static_pointer_cast<MsgUIDebris>(msg.shared_from_this());
    mSelClueIDList.clear();
    mClues.clear();
    mAnalysing = false;
    mAnalysisRequest.reset();
    mAutoRunning = mAutoWaitingAd = mAutoSearching = mAutoWrong = false;
    RequestDebrisList();
    if (mUI)
        mUI->DOShowDebris(msg.NeedAny);
    MsgUITopMenuPoint point;
    point.Type = static_cast<int>(eReadTopMenuType::TYPE_DEBRIS);
    // Opening the panel switches off the point on its top menu entry.
    point.Show = false;
    SendMsg(point);
}

void LogicDebris::RequestDebrisList()
{
    if (!mMsgDebris)
        return;
    auto command = NetCommands::DebrisList(mMsgDebris->ChapterID, mMsgDebris->ConID);
    // The request object serves as the ticket: DOShowDebrisList compares it with the answer's
    // OriginMsg, so sending again makes the earlier answer stale.
    mListRequest = command.Ptr();
    command.Send(this);
}

void LogicDebris::DOShowDebrisList(MsgBase& msg)
{
    // An answer for an earlier opening (or one sent again since) is dropped.
    auto* back = msg.TryAs<MsgHttpBack>();
    if (!back || !mListRequest || back->OriginMsg != mListRequest)
        return;
    mListRequest.reset();
    auto answer = msg.TryChangeToMsgNetBack<std::vector<JClueInfo>>();
    const bool complete = answer && answer->isAllSuccess();
    if (complete)
        mClues = *answer->data;
    else
        mClues.clear();
    // An answer that is a success but not a complete one shows an empty list; only a failed or
    // unreadable answer passes no value, which tells the panel of an error.
    if (mUI)
        mUI->ShowClueList(complete || (answer && answer->isSuccess()) ? std::optional<std::vector<JClueInfo>>(mClues) : std::nullopt);
    if (!complete)
        return;
    auto& prefs = engine::Preferences::Instance();
    // The preference counts as 1 until it is first written, so the guide is shown once and then
    // marked as done.
    if (NeedAny() && prefs.GetInt(Constant::SP_FIRST_REASON, 1) == 1) {
        SendMsg(MsgData<eGuideType>(ChannelUI::UIShowGuide, eGuideType::TYPE_REASON));
        prefs.SetInt(Constant::SP_FIRST_REASON, 0);
    }
    MsgUISetDebris count;
    count.CurrNum = static_cast<int>(mClues.size());
    SendMsg(count);
    // The run without a reader can begin only here, because it needs mClues.
    if (mAutoReason && NeedAny())
        AutoStart();
}

// ---- ticking ----

void LogicDebris::ChangeClueSelect(bool isOn, const JClueInfo& clue)
{
    // Keeps the ids in the order of ticking, and StartAnalysis sends them in that order. The
    // search for the id makes a repeated tick or untick harmless.
    auto it = std::find(mSelClueIDList.begin(), mSelClueIDList.end(), clue.clueid);
    if (isOn) {
        if (it == mSelClueIDList.end())
            mSelClueIDList.push_back(clue.clueid);
    } else if (it != mSelClueIDList.end()) {
        mSelClueIDList.erase(it);
    }
    if (mUI)
        mUI->ShowSelectedNum(static_cast<int>(mSelClueIDList.size()));
}

void LogicDebris::ChooseSomeID(const std::vector<int>& ids)
{
    if (!mUI)
        return;
    // Old ticks go first, so that the selection ends up as just these ids. The list mSelClueIDList
    // is not written here; it follows through ChangeClueSelect.
    mUI->UnChooseAll();
    for (int id : ids)
        mUI->ChooseItem(id);
}

// ---- analysis ----

bool LogicDebris::CanAnalysis()
{
    // One analysis at a time: taps during the countdown, while the answer is
    // on its way or while a result is out are ignored.
    if (mAnalysing || (mUI && mUI->IsResultPending()))
        return false;
    // A deduction takes at least two fragments. The toast comes after the busy check, so ignored
    // taps stay silent.
    if (mSelClueIDList.size() < 2) {
        ShowToast(DwpoString::EMTYP_DEBRIS_SEL_TIP, eToastIconType::TYPE_WRONG, 2);
        return false;
    }
    return true;
}

void LogicDebris::StartAnalysis()
{
    if (!CanAnalysis())
        return;
    // Set before the countdown begins, so a second tap during it is turned away by CanAnalysis.
    mAnalysing = true;
    const int serial = mOpenSerial;
    auto alive = AliveToken();
    // The countdown may end after the panel was closed or reopened, or after this object is gone,
    // so the life token is tested before any member is read.
    auto finish = [this, alive, serial] {
        if (!alive.expired() && serial == mOpenSerial)
            SendAnalysis();
    };
    // Later tries of a run without a reader skip the countdown.
    if (mAutoSearching && mAutoTries > 1) {
        finish();
        return;
    }
    // Without a panel, or when the panel does not start a countdown, the request goes out at once.
    if (!mUI || !mUI->StartCountDown(finish))
        finish();
}

void LogicDebris::SendAnalysis()
{
    if (!mMsgDebris) {
        // Nothing was sent, so no answer will come to clear the flag; it is cleared here.
        mAnalysing = false;
        return;
    }
    auto command = NetCommands::StartAnalysis(mSelClueIDList, mMsgDebris->ChapterID, mMsgDebris->ConID);
    mAnalysisRequest = command.Ptr();
    command.Send(this);
}

void LogicDebris::DOShowAnalysis(MsgBase& msg)
{
    auto* back = msg.TryAs<MsgHttpBack>();
    if (!back || !mAnalysisRequest || back->OriginMsg != mAnalysisRequest)
        return;
    // Clearing both before the answer is read lets a new analysis start whether this one succeeded
    // or failed.
    mAnalysisRequest.reset();
    mAnalysing = false;
    auto answer = msg.TryChangeToMsgNetBack<JClueAnalysis>();
    // A failed answer, and a successful one that carries no deduction, are
    // both a failed analysis.
    if (!answer || !answer->isSuccess() || !answer->data) {
        ShowToast(DwpoString::ANALYSIS_FAIL, eToastIconType::TYPE_WRONG, 2);
        // During a search a failed analysis counts as one more used try, and the next combination
        // follows after a pause.
        if (mAutoSearching)
            Invoke([this, serial = mOpenSerial] {
                if (serial == mOpenSerial)
                    AutoTryNext();
            }, AUTO_STEP_SECONDS);
        return;
    }
    JClueAnalysis analysis = *answer->data;
    // The answer's general message stands in when the deduction has no text of its own.
    if (analysis.cont.empty())
        analysis.cont = answer->msg;
    if (mUI)
        mUI->ShowAnaResult(analysis);
    if (mAutoRunning) {
        // Right takes both a deduction id other than 0 and isright equal to 1.
        const bool right = analysis.anaid != 0 && analysis.isright == 1;
        if (mAutoVerdict && mMsgDebris)
            mAutoVerdict(mMsgDebris->ConID, right);
        const int serial = mOpenSerial;
        // A run without a reader reads the result a moment, then closes it
        // (a right one after its banner).
        auto closeLater = [this, serial] {
            if (serial == mOpenSerial && mUI)
                mUI->CloseResultWhenShown();
        };
        Invoke(closeLater, right ? AUTO_RESULT_SECONDS : AUTO_STEP_SECONDS);
    }
}

void LogicDebris::CloseResult(bool isSuc)
{
    Log::Info(std::string("推理成功") + (isSuc ? "True" : "False") + (NeedAny() ? "True" : "False"));
    // A right deduction that the story was waiting for ends the panel: the run's flags are cleared
    // first, then the story is told to go on, the panel to close and the clue count to return to
    // 0.
    if (isSuc && NeedAny()) {
        mAutoRunning = mAutoWaitingAd = mAutoSearching = mAutoWrong = false;
        SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
        auto close = std::make_shared<MsgUIDebris>();
        close->Show = false;
        SendMsg(std::static_pointer_cast<MsgBase>(close));
        MsgUISetDebris count;
        count.CurrNum = 0;
        SendMsg(count);
        return;
    }
    if (mAutoWrong && !isSuc) {
        // The wrong deduction has been made and read: now the right one, as
        // a reader would find it (the hint first).
        mAutoWrong = mAutoSearching = false;
        // The search starts over from the first pair if the hint fails, as the earlier picks only
        // served to find a wrong one.
        mAutoPick.clear();
        mAutoTries = 0;
        Invoke([this, serial = mOpenSerial] {
            if (serial == mOpenSerial)
                DOShowTip();
        }, AUTO_STEP_SECONDS);
        return;
    }
    // Reached after a wrong result in the middle of a search, so the next combination is tried.
    if (mAutoSearching)
        Invoke([this, serial = mOpenSerial] {
            if (serial == mOpenSerial)
                AutoTryNext();
        }, AUTO_STEP_SECONDS);
}

// ---- hints ----

void LogicDebris::DOShowTip()
{
    if (!mMsgDebris)
        return;
    const int serial = mOpenSerial;
    auto alive = AliveToken();
    // Both callbacks can arrive late, so they check that this object is alive and that the same
    // opening is still on.
    NetCommands::ReasonTip(mMsgDebris->ChapterID, mMsgDebris->ConID)
        .OnFail([this, alive, serial](const std::string& error) {
            if (alive.expired() || serial != mOpenSerial)
                return;
            ShowToast(error, eToastIconType::TYPE_WRONG, 2);
            // A run that gets no hint falls back to trying combinations; one already searching has
            // its own next step and must not be started twice.
            if (mAutoRunning && !mAutoSearching)
                AutoTryNext();
        })
        .OnSuccess([this, alive, serial](ResponseInfo<JTipInfo>& answer) {
            if (!alive.expired() && serial == mOpenSerial && answer.data)
                ShowTip(*answer.data, answer.msg);
        })
        .Send(this);
}

void LogicDebris::ShowTip(const JTipInfo& tip, const std::string& message)
{
    if (tip.payinfo && (tip.payinfo->showshare > 0 || tip.payinfo->showad > 0 || tip.payinfo->isbuy == 0)) {
        // The hint has to be earned first.
        BridgeDwpo::ShowAD(this, AppSettings::Current().ads.ana, static_cast<int>(eBridgeFlag::FLAG_AD_REASON_TIP), "");
        if (mAutoRunning && !mAutoSearching) {
            mAutoWaitingAd = true;
            // Should no ad status arrive in time, the run goes on without the hint. The flag is
            // cleared by whichever comes first, the status or this timer, so only one of them
            // continues the run.
            Invoke([this, serial = mOpenSerial] {
                if (serial == mOpenSerial && mAutoWaitingAd) {
                    mAutoWaitingAd = false;
                    AutoTryNext();
                }
            }, AUTO_AD_WAIT_SECONDS);
        }
        return;
    }
    ChooseSomeID(tip.ids);
    ShowToast(message, eToastIconType::TYPE_RIGHT, 3);
    // The pause leaves the hinted ticks in view before the analysis starts.
    if (mAutoRunning && !mAutoSearching)
        Invoke([this, serial = mOpenSerial] {
            if (serial == mOpenSerial)
                StartAnalysis();
        }, AUTO_STEP_SECONDS);
}

void LogicDebris::ShowADStatus(const PADInfo& info)
{
    // Other ads use the same call, so the flag is compared first; the start of playback is no
    // outcome yet and is skipped.
    if (info.flag != static_cast<int>(eBridgeFlag::FLAG_AD_REASON_TIP) || info.status == static_cast<int>(eADStatus::STATUS_PLAY_START))
        return;
    HideLoading();
    if (info.status == static_cast<int>(eADStatus::STATUS_WARD)) {
        // Cleared before the reward is confirmed, so that the timer from ShowTip does not start a
        // search meanwhile.
        mAutoWaitingAd = false;
        SureTipReward();
        return;
    }
    // The ad ended without a reward: a waiting run turns to the search, while for a reader nothing
    // more happens.
    if (mAutoWaitingAd) {
        mAutoWaitingAd = false;
        AutoTryNext();
    }
}

void LogicDebris::SureTipReward()
{
    if (!mMsgDebris)
        return;
    // The reward is confirmed to the server first, and only after its success is the hint asked
    // for again through DOShowTip.
    ReqSureShareInfo info;
    info.type = eSureShareType::TYPE_REASON;
    info.actype = static_cast<eActionType>(QznUtils::GetACType(static_cast<int>(eActionType::TYPE_AD)));
    info.chapterid = mMsgDebris->ChapterID;
    info.conid = mMsgDebris->ConID;
    const int serial = mOpenSerial;
    auto alive = AliveToken();
    NetCommands::SureShare(info)
        .OnFail([this, alive, serial](const std::string& error) {
            if (alive.expired())
                return;
            // This toast appears even if the panel has been reopened since; only the run's next
            // step is tied to the serial.
            ShowToast(std::string(DwpoString::FAIL_GET_TIP) + error, eToastIconType::TYPE_WRONG, 2);
            if (serial == mOpenSerial && mAutoRunning && !mAutoSearching)
                AutoTryNext();
        })
        .OnSuccess([this, alive, serial](ResponseInfo<EmptyCls>&) {
            if (!alive.expired() && serial == mOpenSerial)
                DOShowTip();
        })
        .Send(this);
}

// ---- a run without a reader ----

void LogicDebris::AutoStart()
{
    mAutoRunning = true;
    mAutoSearching = false;
    mAutoPick.clear();
    mAutoTries = 0;
    // CanAnalysis refuses fewer than two fragments, so the run could never get a verdict.
    if (mClues.size() < 2) {
        AutoGiveUp();
        return;
    }
    // A wrong deduction first: the fragments' combinations in turn until
    // one is judged wrong (almost always the first).
    mAutoWrong = mAutoWrongFirst && mMsgDebris && mAutoWrongFirst(mMsgDebris->ConID);
    Invoke([this, serial = mOpenSerial] {
        if (serial != mOpenSerial)
            return;
        if (mAutoWrong)
            AutoTryNext();
        else
            DOShowTip();
    }, AUTO_STEP_SECONDS);
}

// Writes the next combination of clue ids to out and returns false when there are none left.
// mAutoPick holds indexes into mClues and counts up like an odometer with n values per place,
// skipping picks that repeat a fragment.
bool LogicDebris::NextCandidate(std::vector<int>& out)
{
    const size_t n = mClues.size();
    const size_t maxPick = std::min(n, AUTO_MAX_PICK);
    auto distinct = [](const std::vector<size_t>& pick) {
        for (size_t i = 0; i < pick.size(); ++i)
            for (size_t j = i + 1; j < pick.size(); ++j)
                if (pick[i] == pick[j])
                    return false;
        return true;
    };
    // Ordered picks of distinct fragments: pairs first, then triples and so on.
    do {
        // With three clues the start at 0,0 is skipped as a repeat, then come 0,1, 0,2, 1,0, 1,2,
        // 2,0 and 2,1. Both orders of a pair are tried.
        if (mAutoPick.empty()) {
            mAutoPick = { 0, 0 };
        } else {
            size_t i = mAutoPick.size();
            while (i > 0) {
                --i;
                if (++mAutoPick[i] < n)
                    break;
                // This place has run over, so it returns to 0 and the place to its left is raised.
                // When the leftmost one runs over, all picks of this length are done and the next
                // length starts from zeros, up to maxPick.
                mAutoPick[i] = 0;
                if (i == 0) {
                    if (mAutoPick.size() >= maxPick)
                        return false;
                    mAutoPick.assign(mAutoPick.size() + 1, 0);
                }
            }
        }
    } while (!distinct(mAutoPick));
    out.clear();
    for (size_t index : mAutoPick)
        out.push_back(mClues[index].clueid);
    return true;
}

void LogicDebris::AutoTryNext()
{
    // A delayed step may arrive after the run has ended in the same opening; it stops here.
    if (!mAutoRunning)
        return;
    // From now on failed and wrong results lead back to this method, and the hint steps no longer
    // start one.
    mAutoSearching = true;
    std::vector<int> ids;
    // The limit on tries is tested first, so no candidate is drawn that would not be used.
    if (mAutoTries >= AUTO_MAX_TRIES || !NextCandidate(ids)) {
        AutoGiveUp();
        return;
    }
    // Raised before StartAnalysis, which reads it: the first try has the value 1 and keeps its
    // countdown, later ones skip it.
    ++mAutoTries;
    ChooseSomeID(ids);
    StartAnalysis();
}

void LogicDebris::AutoGiveUp()
{
    // Nothing right was found: the story goes on as if the reader had
    // closed the panel, so a whole-story run is not stuck here.
    Log::Warning("自动推理没有找到正确的碎片组合，继续阅读");
    // Cleared before the messages go out, so that no step of the run acts on what they set off.
    mAutoRunning = mAutoWaitingAd = mAutoSearching = mAutoWrong = false;
    SendMsg(static_cast<uint16_t>(ChannelLogic::NextContent));
    auto close = std::make_shared<MsgUIDebris>();
    close->Show = false;
    SendMsg(std::static_pointer_cast<MsgBase>(close));
}
