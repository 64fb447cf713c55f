#include "app/WindowAutoReader.h"

#include "app/AutoplayCombinations.h"
#include "app/AutoplayPolicy.h"
#include "app/WindowTour.h"

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Button.h"
#include "framework/MsgIds.h"
#include "framework/StoryMsgRecords.h"
#include "frontend/setting/UIGuide.h"
#include "reading/ToggleImageHelper.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "story/StoryEnums.h"

void WindowAutoReader::Start()
{
    MsgIds = { ChannelUI::UIShowOption, ChannelUI::UIEndOptionSelect, ChannelUI::UIClearOptionSelect, ChannelUI::UIFinishState,
        ChannelUI::UIReadingContent, ChannelUI::UIShowGuide };
    RegistMsg(MsgIds);
}

void WindowAutoReader::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowOption:
        if (msg.ISShow()) {
            mChoiceShownAt = engine::Time::time;
            mChoiceTaken = false;
        }
        break;
    // A refused pick clears the marks: take the first option again.
    case ChannelUI::UIClearOptionSelect: mChoiceTaken = false; break;
    case ChannelUI::UIEndOptionSelect: mChoiceShownAt = -1; break;
    case ChannelUI::UIReadingContent: {
        ++mContentCount;
        // What was read, for a run that writes it down (and knows it is not stuck).
        const auto& con = msg.As<MsgUIOption>().Con;
        AutoplayPolicy::Instance().Shown(con.conid, con.chapterid);
        break;
    }
    case ChannelUI::UIShowGuide: mGuideTriedAt = engine::Time::time + kGuideSeconds - kGuideRetrySeconds; break;
    case ChannelUI::UIFinishState: {
        // The ending screen presses "继续" and "原地复活" itself; the run ends
        // at an ending, or at a failure whose revive never reads on.
        auto& finish = msg.As<MsgUIFinish>();
        // An explored run decides at endings itself (revive, the credits into a bonus chapter).
        if (AutoplayPolicy::Instance().Exploring())
            break;
        if (finish.Show && finish.IsFinish && !finish.ActionHide) {
            Invoke([] { engine::Engine::Instance().Quit(); }, 3.0);
        } else if (finish.Show && !finish.IsFinish) {
            const int seen = mContentCount;
            Invoke([this, seen] {
                if (mContentCount == seen)
                    engine::Engine::Instance().Quit();
            },
                kReviveWaitSeconds);
        }
        break;
    }
    default: break;
    }
}

void WindowAutoReader::Update()
{
    // The guide's close button, as a reader would tap it (again while its guard holds).
    if (mGuideTriedAt >= 0 && engine::Time::time - mGuideTriedAt >= kGuideRetrySeconds) {
        mGuideTriedAt = -1;
        std::vector<UIGuide*> guides;
        engine::Engine::Instance().Root()->GetComponentsInChildren(guides);
        for (auto* guide : guides)
            if (guide->ISDisplay()) {
                mGuideTriedAt = engine::Time::time;
                guide->OnCloseClick();
            }
    }
    if (!mRead || !mRead->IsDisplayed() || (mCovered && mCovered()) || WindowTour::Holding())
        return;
    if (mChoiceShownAt >= 0) {
        if (!mChoiceTaken && engine::Time::time - mChoiceShownAt >= kChoiceSeconds)
            TakeChoice();
        return;
    }
    // Back to automatic reading once a line waits for a tap; switching acts
    // as that tap.
    if (UIRead::mReadState == eReadingState::Normal && mRead->mNextState == eNextState::STATE_ARROW && !mRead->ISRunningText()
        && (!mRead->mBtnNext || mRead->mBtnNext->IsInteractable()))
        mRead->ChangeReadState(eReadingState::Auto);
}

void WindowAutoReader::TakeChoice()
{
    if (!mOption || !mOption->ISDisplay())
        return;
    const auto& options = mOption->Options();
    const bool multi = mOption->mOptype == static_cast<int>(eOptionType::OPT_TYPE_MULTI);
    // The options that can be picked now (a retry choice greys out those tried).
    std::vector<size_t> open;
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]->mToggle && options[i]->mToggle->IsInteractable())
            open.push_back(i);
    if (open.empty())
        return; // not pickable yet (or every option already tried): try next frame
    // The run's policy decides, as headless: the first, a random one, or as the path says.
    std::vector<size_t> pick;
    auto& policy = AutoplayPolicy::Instance();
    if (multi) {
        auto combinations = AutoplayCombinations(open.size());
        int took = policy.Pick("choice", mOption->mConInfo.conid, static_cast<int>(combinations.size()));
        for (size_t index : combinations[static_cast<size_t>(took)])
            pick.push_back(open[index]);
    } else {
        pick.push_back(open[static_cast<size_t>(policy.Pick("choice", mOption->mConInfo.conid, static_cast<int>(open.size())))]);
    }
    std::vector<int> opids;
    for (size_t index : pick) {
        options[index]->mToggle->SetIsOn(true);
        if (index < mOption->mConInfo.optionlist.size())
            opids.push_back(mOption->mConInfo.optionlist[index].opid);
    }
    policy.Committed(opids);
    mChoiceTaken = true;
    if (multi)
        mOption->OnSureClick();
}
