/*
 * Handles two messages: the entry shows the page and sends a request for the attributes, and the
 * reply fills the page with cards. mRequest ties them together, since a reply counts only if it
 * names that very request. mLeadRole, found on entry, gives the reader's own card its id and name.
 */
#include "companions/attr/LogicAttr.h"

#include "companions/attr/UIAttr.h"
#include "engine/platform/Preferences.h"
#include "framework/DwpoString.h"
#include "framework/MsgRecords.h"
#include "net/MsgHttpBack.h"
#include "net/commands/NetCommands.h"
#include "reading/ReadEnums.h"
#include "startup/DwpoUtils.h"
#include "story/Constant.h"

void LogicAttr::Start()
{
    MsgIds = { ChannelLogic::LogicAttrEntry, ChannelLogic::ReqAttrList };
    RegistMsg(MsgIds);
}

void LogicAttr::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::LogicAttrEntry: DOShowAttr(msg.As<MsgData<std::vector<JRoleName>>>().data); break;
    case ChannelLogic::ReqAttrList: DOShowAttrList(msg); break;
    default: LogUnhandled(msg); break;
    }
}

void LogicAttr::DOShowAttr(const std::vector<JRoleName>& names)
{
    if (mUI)
        mUI->ShowPage();
    auto& prefs = engine::Preferences::Instance();
    // A missing setting reads as 1, so the guide is sent on the first entry; the 0 stored below
    // keeps it from coming again.
    if (prefs.GetInt(Constant::SP_FIRST_ATTR, 1) == 1) {
        SendMsg(MsgData<eGuideType>(ChannelUI::UIShowGuide, eGuideType::TYPE_ATTR));
        prefs.SetInt(Constant::SP_FIRST_ATTR, 0);
    }
    const int lead = DwpoUtils::GetLeadRoleID();
    for (const auto& name : names)
        if (name.roleid == lead && lead > 0) {
            mLeadRole = name;
            break;
        }
    auto command = NetCommands::AttrInfo();
    // Noted before sending, so the reply has something to be matched against whenever it arrives.
    mRequest = command.Ptr();
    command.Send(this);
    MsgUITopMenuPoint point;
    point.Type = static_cast<int>(eReadTopMenuType::TYPE_ATTR);
    point.Show = false;
    SendMsg(point);
}

void LogicAttr::DOShowAttrList(MsgBase& msg)
{
    // An answer for an earlier opening is dropped.
    auto* back = msg.TryAs<MsgHttpBack>();
    if (!back || !mRequest || back->OriginMsg != mRequest)
        return;
    // Cleared once matched, so the same reply can't add the cards twice.
    mRequest.reset();
    if (!mUI)
        return;
    auto answer = msg.TryChangeToMsgNetBack<JAttrInfo>();
    // Both lists are needed; an answer with only the reader's own attributes
    // is shown as a failure too.
    if (!answer || !answer->isSuccess() || !answer->data || answer->data->relasku.empty() || answer->data->mysku.empty()) {
        mUI->ShowError();
        return;
    }
    const JAttrInfo& info = *answer->data;
    JSkuInfo own = info.mysku.front();
    // Without a known lead the card gets id 1 and the name DwpoString::ME; a lead with an empty
    // name keeps its id and takes only that name.
    own.roleid = mLeadRole ? mLeadRole->roleid : 1;
    own.rolename = mLeadRole && !mLeadRole->rolename.empty() ? mLeadRole->rolename : DwpoString::ME;
    own.headurl = info.roleinfo.headurl;
    own.goodfeel.skuname = own.skuname;
    own.goodfeel.skin = own.skin;
    own.goodfeel.maxvalue = own.maxvalue;
    own.goodfeel.skuvalue = own.skuvalue;
    own.goodfeel.skuper = own.skuper;
    mUI->AddCard(own);
    for (const auto& sku : info.relasku)
        mUI->AddCard(sku);
}
