/*
 * Carries one hint request through its server and advertisement steps. A tip answer either bans
 * stones at once or starts an advertisement, whose status calls come back through ShowADStatus. A
 * reward is first confirmed with the server, and only a successful confirmation sends the tip
 * request again. The question stored in mConInfo ties these separate callbacks together.
 */
#include "reading/LogicAsk.h"

#include "engine/core/Log.h"
#include "framework/DwpoString.h"
#include "net/commands/NetCommands.h"
#include "platform/BridgeDwpo.h"
#include "platform/BridgeRecords.h"
#include "reading/UIAsk.h"
#include "startup/AppSettings.h"
#include "story/QznUtils.h"

void LogicAsk::ShowTip(const JConInfo& con)
{
    mConInfo = con;
    // The answer can arrive after this object is gone, so both callbacks test the token before
    // touching any member.
    auto alive = AliveToken();
    NetCommands::AskTip(con.chapterid, con.conid, con.branchid)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                ShowToast(error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive](ResponseInfo<JTipInfo>& answer) {
            if (!alive.expired() && answer.data)
                DOShowTip(*answer.data, answer.msg);
        })
        .Send(this);
}

void LogicAsk::DOShowTip(const JTipInfo& tip, const std::string& message)
{
    // Any one condition is enough for the advertisement. With showshare 0, showad 0 and isbuy 1,
    // or with no payinfo at all, the stones are banned directly.
    if (tip.payinfo && (tip.payinfo->showshare > 0 || tip.payinfo->showad > 0 || tip.payinfo->isbuy == 0)) {
        BridgeDwpo::ShowAD(this, AppSettings::Current().ads.ask, eBridgeFlag::FLAG_AD_ASK_TIP, "");
        return;
    }
    if (mUI)
        mUI->BanSomeStone(tip.ids);
    ShowToast(message, eToastIconType::TYPE_RIGHT, 3);
}

void LogicAsk::ShowADStatus(const PADInfo& info)
{
    if (info.flag != eBridgeFlag::FLAG_AD_ASK_TIP)
        return;
    switch (static_cast<eADStatus>(info.status)) {
    case eADStatus::STATUS_PLAY_START:
        if (mUI)
            mUI->PauseCountDown();
        break;
    // Without a reward the clock just resumes; no new hint is requested.
    case eADStatus::STATUS_PLAY_FAIL:
    case eADStatus::STATUS_CLOSE:
        HideLoading();
        if (mUI)
            mUI->ContinueCountDown();
        break;
    case eADStatus::STATUS_WARD:
        HideLoading();
        if (mUI)
            mUI->ContinueCountDown();
        SureAskReward();
        break;
    default: break;
    }
}

void LogicAsk::SureAskReward()
{
    // The ids come from the question stored by the last ShowTip, since the advertisement status
    // carries none that are read here.
    ReqSureShareInfo info;
    info.type = eSureShareType::TYPE_ASK;
    info.actype = static_cast<eActionType>(QznUtils::GetACType(static_cast<int>(eActionType::TYPE_AD)));
    info.chapterid = mConInfo.chapterid;
    info.branchid = mConInfo.branchid;
    info.conid = mConInfo.conid;
    auto alive = AliveToken();
    NetCommands::SureShare(info)
        .OnFail([this, alive](const std::string& error) {
            if (!alive.expired())
                ShowToast(std::string(DwpoString::FAIL_GET_TIP) + error, eToastIconType::TYPE_WRONG, 2);
        })
        .OnSuccess([this, alive](ResponseInfo<EmptyCls>&) {
            if (!alive.expired())
                ShowTip(mConInfo);
        })
        .Send(this);
}
