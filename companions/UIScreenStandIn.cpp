/*
 * Turns the messages of several screens into cards, with a different handler for each message id.
 * A handler reads its record, fills a StandInCard with lines, buttons and callbacks, and passes it
 * to Show; records with a Show flag that is off take the card down instead. Control goes back
 * through the card's callbacks, which send messages to the logic side or call the function that
 * came with the record. The settings, system and ending cards share OfferSlots for their save and
 * load choices.
 */
#include "companions/UIScreenStandIn.h"

#include "engine/core/Log.h"
#include "framework/DwpoString.h"
#include "framework/StoryMsgRecords.h"
#include "reading/ReadEnums.h"
#include "story/StoryEnums.h"

namespace {

std::string Num(int value) { return std::to_string(value); }

std::string Where(int chapterid, int conid) { return "章节 " + Num(chapterid) + " · 节点 " + Num(conid); }

const char* GuideText(int type)
{
    switch (type) {
    case 0: return DwpoString::GUIDE_MULTI_OPTION;
    case 1: return DwpoString::GUIDE_ASK;
    case 2: return DwpoString::GUIDE_ATTR;
    case 3: return DwpoString::GUIDE_DEBRIS;
    case 4: return DwpoString::GUIDE_REASON;
    default: return "未知类型，点击关闭";
    }
}

} // namespace

void UIScreenStandIn::Start()
{
    UIStandIn::Start();
    // The ids come from the instance, so one class can serve different screens. An id listed there
    // also needs a case in AnalysisMsg, or its messages are only logged.
    MsgIds = mScreenIds;
    RegistMsg(MsgIds);
}

void UIScreenStandIn::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelUI::UIShowAskTip: DoShowAskTip(msg); break;
    case ChannelUI::UIShowMaker: DoShowMaker(msg); break;
    case ChannelUI::UIShowShare: DoShowShare(msg); break;
    case ChannelUI::UISettingState: DoShowSetting(msg); break;
    case ChannelUI::UISystemState: DoShowSystem(msg); break;
    case ChannelUI::UIFinishState: DoShowFinish(msg); break;
    case ChannelUI::UIShowGuide: DoShowGuide(msg); break;
    default: LogUnhandled(msg); break;
    }
}

void UIScreenStandIn::Show(uint16_t id, StandInCard card)
{
    mShownId = id;
    ShowCard(std::move(card));
}

// ---- reading ----

void UIScreenStandIn::DoShowAskTip(MsgBase& msg)
{
    auto& tip = msg.As<MsgData<eAskTipType>>();
    StandInCard card;
    switch (tip.data) {
    case eAskTipType::ASK_TIP_TYPE_START: card.title = "辩驳开始"; break;
    case eAskTipType::ASK_TIP_TYPE_SUC: card.title = "辩驳成功"; break;
    case eAskTipType::ASK_TIP_TYPE_REASON:
        card.title = "推理成功";
        // The sender's callback runs when this tip closes, so whatever waits on it goes on only
        // then.
        card.onClose = tip.Func;
        break;
    case eAskTipType::ASK_TIP_TYPE_FAIL:
        // Stays until the reader retries the scene from its start.
        card.title = "辩驳失败";
        card.button = "重试";
        // The retry is requested before the questioning panel is told to stop; the handler returns
        // below, so this card keeps its button and gets no timer.
        card.onClose = [this] {
            SendMsg(static_cast<uint16_t>(ChannelLogic::RetryAsk));
            SendMsg(static_cast<uint16_t>(ChannelUI::UIStopAsk));
        };
        Show(msg.MsgId, std::move(card));
        return;
    }
    // Reached by the start, success and reasoning tips only: they lose their button and close by
    // themselves after TIP_SECONDS.
    card.button.clear();
    card.closeAfter = TIP_SECONDS;
    Show(msg.MsgId, std::move(card));
}

void UIScreenStandIn::DoShowFinish(MsgBase& msg)
{
    auto& finish = msg.As<MsgUIFinish>();
    if (!finish.Show) {
        Close();
        return;
    }
    StandInCard card("结局", { finish.Title, finish.Desc });
    // A continuation sent with the ending takes priority. The menu fallback is for a reader with a
    // display; a headless run without a continuation gets a card with no callback.
    if (finish.ActionHide) {
        card.button = "继续";
        card.onClose = finish.ActionHide;
    } else if (!mHeadless) {
        // Without a way on, the reader would be left on a finished story.
        card.button = "回到主菜单";
        // Hides the reading screen first and then asks for the menu.
        card.onClose = [this] {
            SendMsg(MsgBaseUI(ChannelUI::UIShowRead, false));
            SendMsg(static_cast<uint16_t>(ChannelLogic::MenuShow));
        };
    }
    // A reader at an ending may load a save instead.
    if (!mHeadless)
        OfferSlots(card, false, {}, {});
    Show(msg.MsgId, std::move(card));
}

// ---- screens of the top menu and the menus ----

void UIScreenStandIn::OfferSlots(StandInCard& card, bool canSave, const JReqStoreInfo& place, const JConInfo& node)
{
    if (canSave)
        card.choices.push_back("存档");
    card.choices.push_back("读档");
    // Place and node are captured by value, because the choice is made long after the message that
    // carried them was handled.
    card.onChoice = [this, canSave, place, node](int index) {
        auto store = std::make_shared<MsgUIStore>();
        store->Type = canSave && index == 0 ? 0 : 1;
        // Only a save carries the place and node; a load message leaves both at their defaults.
        if (store->Type == 0) {
            store->Storeinfo = place;
            store->ConInfo = node;
        }
        HideCard();
        SendMsg(std::static_pointer_cast<MsgBase>(store));
    };
}

void UIScreenStandIn::DoShowSetting(MsgBase& msg)
{
    auto& setting = msg.As<MsgSetting>();
    if (!setting.Show) {
        HideCard();
        return;
    }
    StandInCard card("设置", { "入口 " + Num(setting.IntoType), Where(setting.StoreInfo.chapterid, setting.StoreInfo.conid) });
    // The save slots are real: saving the place handed over, or loading.
    OfferSlots(card, setting.IntoType == 1, setting.StoreInfo, setting.ConInfo);
    Show(msg.MsgId, std::move(card));
}

void UIScreenStandIn::DoShowSystem(MsgBase& msg)
{
    auto& system = msg.As<MsgSystemM>();
    if (!system.Show) {
        HideCard();
        return;
    }
    StandInCard card("系统菜单", { Where(system.StoreInfo.chapterid, system.StoreInfo.conid) });
    // A chapter id of 0 means there is no place to save, so only loading is offered.
    OfferSlots(card, system.StoreInfo.chapterid > 0, system.StoreInfo, system.ContInfo);
    Show(msg.MsgId, std::move(card));
}

void UIScreenStandIn::DoShowShare(MsgBase& msg)
{
    auto& share = msg.As<MsgShare>();
    if (!share.Show) {
        HideCard();
        return;
    }
    Show(msg.MsgId, StandInCard("分享", { share.ShowText }));
}

void UIScreenStandIn::DoShowMaker(MsgBase& msg)
{
    auto& maker = msg.As<MsgMaker>();
    StandInCard card("制作人员");
    // The bonus chapter line appears only when the record names a chapter; otherwise the card has
    // just its title.
    if (maker.eggchapterinfo.chapterid > 0)
        card.lines.push_back("彩蛋：" + maker.eggchapterinfo.title);
    Show(msg.MsgId, std::move(card));
}

void UIScreenStandIn::DoShowGuide(MsgBase& msg)
{
    // Passed on as a plain number, so a type without a text of its own still gets the fallback
    // line of GuideText.
    int type = static_cast<int>(msg.As<MsgData<eGuideType>>().data);
    Show(msg.MsgId, StandInCard("引导", { GuideText(type) }));
}
