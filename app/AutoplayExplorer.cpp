#include "app/AutoplayExplorer.h"

#include <cstdio>

#include "app/AutoplayPolicy.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/setting/UIMaker.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgeRecords.h"
#include "reading/ReadEnums.h"
#include "reading/UIAsk.h"
#include "story/StoryEnums.h"

void AutoplayExplorer::Start()
{
    MsgIds = { ChannelUI::UIShowRead, ChannelUI::UIReadingContent, ChannelUI::UIShowAsk, ChannelUI::UIShowAskResult, ChannelUI::UIShowAskTip, ChannelUI::UIFinishState,
        ChannelUI::UIShowCollectDebris, ChannelUI::UIShowShare, ChannelUI::UIShowDialogSure, ChannelUI::UIShowMaker };
    RegistMsg(MsgIds);
    AutoplayPolicy::Instance().Progress(engine::Time::time);
}

void AutoplayExplorer::AnalysisMsg(MsgBase& msg)
{
    auto& policy = AutoplayPolicy::Instance();
    if (policy.Finished())
        return;
    switch (msg.MsgId) {
    case ChannelUI::UIShowRead:
        if (msg.ISShow()) {
            mReading = true;
        } else if (mReading) {
            // Reading hands back to the menu at the end of a bonus chapter;
            // anywhere else the path has been cut short.
            mReading = false;
            if (mInBonus) {
                policy.Ending("egg", "", mChapterid);
                EndPath("ending", "bonus chapter read to its end");
            } else {
                EndPath("error", "reading went back to the menu");
            }
        }
        break;
    case ChannelUI::UIReadingContent: mChapterid = msg.As<MsgUIOption>().Con.chapterid; break;
    case ChannelUI::UIShowAsk: {
        // A question of a questioning round: its answer is picked once the
        // stones can be tapped, and again if the pick was refused.
        const JConInfo& con = msg.As<MsgUIOption>().Con;
        int count = static_cast<int>(std::min<size_t>(con.optionlist.size(), UIAsk::STONE_COUNT));
        mAskConid = con.conid;
        mAskPosition = policy.Pick("ask", con.conid, count);
        break;
    }
    case ChannelUI::UIShowAskResult: {
        // -1: the pick was refused and is made again; 1: right.
        int verdict = msg.As<MsgData<int>>().data;
        if (verdict != -1 && mAskConid > 0)
            policy.Verdict("ask", mAskConid, verdict == 1);
        break;
    }
    case ChannelUI::UIShowAskTip:
        if (msg.As<MsgData<eAskTipType>>().data == eAskTipType::ASK_TIP_TYPE_FAIL) {
            // The questioning is lost; the tip's retry (the run answers it) asks it again.
            policy.Ending("askfail", "", mChapterid);
            mAskPosition = -1;
        }
        break;
    case ChannelUI::UIFinishState: OnFinish(msg); break;
    case ChannelUI::UIShowCollectDebris: {
        auto& debris = msg.As<MsgCollectDebris>();
        if (debris.Show && debris.DebrisID > 0)
            policy.Clue(debris.DebrisID);
        break;
    }
    case ChannelUI::UIShowShare:
        // The side story's first reading waits for a share: the reader shares.
        if (msg.ISShow()) {
            policy.Note("share");
            // The desktop's share asks the reader to confirm the share is done
            // (below); the platform reports it then.
            BridgeDwpo::Share("{}", static_cast<int>(eBridgeFlag::FLAG_SHARE_DLC_UNLOCK));
        }
        break;
    case ChannelUI::UIShowDialogSure: {
        auto& dialog = msg.As<MsgUIDialog>();
        if (!dialog.ISShow())
            break;
        policy.Note("dialog: " + dialog.ShowText);
        // A failed request asks to try again (a few times); the side story
        // asks where to begin. Any other dialog stops the path: reading
        // cannot go on past it.
        // The desktop's share: confirmed once the reader has been away long enough.
        if (dialog.FunSure && dialog.ShowText.find("分享完成后点击确定") != std::string::npos) {
            auto sure = dialog.FunSure;
            Invoke([sure] { sure(); }, Bridge::SHARE_SUC_DURATION + 0.5);
            break;
        }
        const bool retry = dialog.ShowText.find("重试") != std::string::npos && ++mRetries <= kMaxRetries;
        if (dialog.FunSure && (retry || (mLine > 0 && dialog.ShowFalse && !mLineStarted))) {
            mLineStarted = mLineStarted || !retry;
            auto sure = dialog.FunSure;
            Invoke([this, sure] {
                SendMsg(std::static_pointer_cast<MsgBase>(MsgUIDialog::Hide()));
                sure();
            }, 0.5);
        } else if (dialog.ShowFalse && dialog.FunCancle) {
            // A question with a way to say no (sending reading statistics):
            // the explorer says no and reads on.
            auto cancel = dialog.FunCancle;
            Invoke([this, cancel] {
                SendMsg(std::static_pointer_cast<MsgBase>(MsgUIDialog::Hide()));
                cancel();
            }, 0.5);
        } else {
            EndPath("error", "dialog: " + dialog.ShowText);
        }
        break;
    }
    case ChannelUI::UIShowMaker: policy.Note("credits"); break;
    default: break;
    }
}

void AutoplayExplorer::OnFinish(MsgBase& msg)
{
    auto& finish = msg.As<MsgUIFinish>();
    if (!finish.Show)
        return;
    auto& policy = AutoplayPolicy::Instance();
    const int chapterid = finish.ChapterID > 0 ? finish.ChapterID : mChapterid;
    if (finish.ActionHide) {
        // An ending the story goes on past: its screen's continue reads on.
        policy.Ending("ending", finish.Title, chapterid);
        return;
    }
    if (!finish.IsFinish) {
        const bool death = finish.Type == static_cast<int>(eBranchType::BRANCH_DEAD);
        policy.Ending(death ? "death" : "fail", finish.Title, chapterid);
        if (death && policy.Pick("death", chapterid, 2) == 1) {
            Revive(finish.BranchID, finish.ChapterID);
            return;
        }
        EndPath("ending", (death ? "death: " : "fail: ") + finish.Title);
        return;
    }
    policy.Ending("ending", finish.Title, chapterid);
    if (finish.eggchapterinfo.chapterid > 0) {
        // The credits lead into the bonus chapter.
        policy.Note("bonus chapter " + std::to_string(finish.eggchapterinfo.chapterid));
        mInBonus = true;
        // As a reader does: the ending screen's credits, tapped through to their end.
        mCredits = engine::Engine::Instance().Root()->GetComponentInChildren<UIMaker>();
        if (mCredits) {
            Invoke([this, egg = finish.eggchapterinfo] {
                MsgMaker maker;
                maker.eggchapterinfo = egg;
                SendMsg(maker);
                mCreditsTapAt = engine::Time::time + kCreditsTapSeconds;
            }, kEndingSeconds);
            return;
        }
        auto egg = MsgData<JChapterinfo>::Create(ChannelLogic::ShowReadWithEgg, finish.eggchapterinfo);
        Invoke([this, egg] { SendMsg(std::static_pointer_cast<MsgBase>(egg)); }, kQuitSeconds);
        return;
    }
    EndPath("ending", finish.Title);
}

void AutoplayExplorer::Revive(int branchid, int chapterid)
{
    auto& policy = AutoplayPolicy::Instance();
    policy.Note("revive");
    auto alive = AliveToken();
    // What the ending screen does for the reader: the rewarded advertisement
    // is watched and confirmed, then the revive is asked for.
    ReqSureShareInfo reward;
    reward.type = eSureShareType::TYPE_DEAD;
    reward.actype = eActionType::TYPE_AD;
    reward.chapterid = chapterid;
    reward.branchid = branchid;
    NetCommands::SureShare(reward)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                EndPath("error", "the revive's reward was refused: " + error);
        })
        .OnSuccess([this, alive, branchid, chapterid](ResponseInfo<EmptyCls>&) {
            if (!alive.expired())
                AskRevive(branchid, chapterid);
        })
        .Send(this);
}

void AutoplayExplorer::AskRevive(int branchid, int chapterid)
{
    auto alive = AliveToken();
    NetCommands::Revive(branchid, chapterid)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                EndPath("error", "revive refused: " + error);
        })
        .OnSuccess([this, alive](ResponseInfo<JStartRead>& answer) {
            if (alive.expired() || !answer.data)
                return;
            if (answer.data->chapterinfo.chapterid <= 0) {
                EndPath("error", "the revive was answered without a chapter");
                return;
            }
            MsgUIFinish hide;
            hide.Show = false;
            SendMsg(hide);
            SendMsg(std::static_pointer_cast<MsgBase>(MsgData<JStartRead>::Create(ChannelLogic::ShowReadWithRevive, *answer.data)));
        })
        .Send(this);
}

void AutoplayExplorer::Update()
{
    auto& policy = AutoplayPolicy::Instance();
    if (policy.Finished())
        return;
    // The credits' taps, a line at a time, until they hand over to the bonus chapter.
    if (mCredits && mCreditsTapAt >= 0 && engine::Time::time >= mCreditsTapAt) {
        if (mCredits->ISDisplay()) {
            mCredits->DOOnclick();
            mCreditsTapAt = engine::Time::time + kCreditsTapSeconds;
            policy.Progress(engine::Time::time);
        } else {
            mCreditsTapAt = -1;
        }
    }
    if (mAsk && mAskPosition >= 0 && mAsk->mCanClick && mAsk->mConInfo.conid == mAskConid)
        mAsk->OnStoneClick(mAskPosition);
    if (engine::Time::time - policy.LastProgress() > mStallSeconds)
        EndPath("stall", "nothing new read for " + std::to_string(static_cast<int>(mStallSeconds)) + " s after node "
                + std::to_string(policy.LastShown()));
}

void AutoplayExplorer::EndPath(const std::string& outcome, const std::string& detail)
{
    auto& policy = AutoplayPolicy::Instance();
    policy.Finish(outcome, detail, engine::Time::time);
    std::printf("【探索】%s：%s\n", outcome.c_str(), detail.c_str());
    std::fflush(stdout);
    WriteTrace();
    Invoke([] { engine::Engine::Instance().Quit(); }, kQuitSeconds);
}

void AutoplayExplorer::WriteTrace()
{
    if (mWritten || mTracePath.empty())
        return;
    mWritten = true;
    if (!AutoplayPolicy::Instance().WriteTrace(mTracePath))
        engine::Log::Error("explore: the trace could not be written to " + mTracePath);
}

void AutoplayExplorer::OnApplicationQuit()
{
    AutoplayPolicy::Instance().Finish("quit", "the run was stopped", engine::Time::time);
    WriteTrace();
}
