/*
 * Shows a question as a card and turns the reader's pick into one commit message. DoShowAsk stores
 * the question and opens mCanClick; Pick, reached from a button or from the card's headless
 * callback, closes it and sends the chosen option's opid; DoShowAskResult opens it again after a
 * failed commit or shows the verdict. The question and the picked index are kept in members
 * because the verdict message carries only the answer type.
 */
#include "companions/UIAskStandIn.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "framework/StoryMsgRecords.h"
#include "story/QznUtils.h"

void UIAskStandIn::Start()
{
    UIStandIn::Start();
    MsgIds = { ChannelUI::UIShowAsk, ChannelUI::UIShowAskResult, ChannelUI::UIStopAsk };
    RegistMsg(MsgIds);
}

void UIAskStandIn::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowAsk: DoShowAsk(msg.As<MsgUIOption>()); break;
    case ChannelUI::UIShowAskResult: DoShowAskResult(msg.As<MsgData<int>>().data); break;
    case ChannelUI::UIStopAsk: DoStopAsk(); break;
    default: LogUnhandled(msg); break;
    }
}

void UIAskStandIn::DoShowAsk(MsgUIOption& msg)
{
    if (!msg.Show) {
        DoStopAsk();
        return;
    }
    mConInfo = msg.Con;
    mCanClick = true;
    mPicked = -1;
    StandInCard card("辩驳", {}, "");
    card.lines = { QznUtils::ConverNormalText(mConInfo.ShowText.empty() ? mConInfo.Cont() : mConInfo.ShowText) };
    // Options are copied in order and only cut off at the end, so a choice index is also an index
    // into optionlist.
    for (const auto& option : mConInfo.optionlist) {
        if (static_cast<int>(card.choices.size()) == MAX_CHOICES)
            break;
        card.choices.push_back(option.title);
    }
    card.onChoice = [this](int index) { Pick(index); };
    card.quiet = true;
    const int conid = mConInfo.conid;
    const int count = static_cast<int>(card.choices.size());
    // A node not tried before starts at 0. The remainder wraps round: with three answers, a wrong
    // pick of index 2 stores 3, and the next try takes 0.
    card.headless = [this, conid, count] {
        if (count > 0)
            Pick(mNextTry[conid] % count);
    };
    ShowCard(std::move(card));
}

void UIAskStandIn::Pick(int index)
{
    if (!mCanClick || index < 0 || index >= static_cast<int>(mConInfo.optionlist.size()))
        return;
    // Cleared before the commit goes out, so a second tap on the same question is dropped by the
    // check above.
    mCanClick = false;
    mPicked = index;
    for (auto* button : mBtnChoices)
        button->SetInteractable(false);
    engine::Log::Info("选项点击" + std::to_string(index));
    if (mHeadless) {
        std::printf("【辩驳】%s\n", mConInfo.optionlist[static_cast<size_t>(index)].title.c_str());
        std::fflush(stdout);
    }
    MsgData<std::vector<int>> commit(ChannelLogic::CommitOption, { mConInfo.optionlist[static_cast<size_t>(index)].opid });
    commit.Type = COMMIT_TYPE_ASK;
    SendMsg(commit);
}

void UIAskStandIn::DoShowAskResult(int answerType)
{
    if (answerType == -1) {
        // The commit failed: the reader picks again.
        mCanClick = true;
        for (auto* button : mBtnChoices)
            button->SetInteractable(true);
        return;
    }
    if (answerType != 1 && mPicked >= 0)
        mNextTry[mConInfo.conid] = mPicked + 1;
    StandInCard card("辩驳", { answerType == 1 ? "辩驳正确" : "辩驳错误" }, "");
    card.closeAfter = RESULT_SECONDS;
    ShowCard(std::move(card));
}

void UIAskStandIn::DoStopAsk()
{
    mCanClick = false;
    HideCard();
}
