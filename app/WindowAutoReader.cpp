#include "app/WindowAutoReader.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/Button.h"
#include "framework/MsgIds.h"
#include "framework/StoryMsgRecords.h"
#include "reading/ToggleImageHelper.h"
#include "reading/UIOption.h"
#include "reading/UIRead.h"
#include "story/StoryEnums.h"

void WindowAutoReader::Start()
{
    MsgIds = { ChannelUI::UIShowOption, ChannelUI::UIEndOptionSelect, ChannelUI::UIClearOptionSelect, ChannelUI::UIFinishState };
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
    case ChannelUI::UIFinishState: {
        auto& finish = msg.As<MsgUIFinish>();
        if (finish.Show && !finish.ActionHide)
            Invoke([] { engine::Engine::Instance().Quit(); }, 3.0);
        break;
    }
    default: break;
    }
}

void WindowAutoReader::Update()
{
    if (!mRead || !mRead->IsDisplayed())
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
    size_t want = multi ? 2 : 1;
    size_t picked = 0;
    for (auto* helper : options) {
        if (picked == want)
            break;
        if (!helper->mToggle || !helper->mToggle->IsInteractable())
            continue;
        helper->mToggle->SetIsOn(true);
        ++picked;
    }
    if (picked == 0)
        return; // not pickable yet (or every option already tried): try next frame
    mChoiceTaken = true;
    if (multi)
        mOption->OnSureClick();
}
