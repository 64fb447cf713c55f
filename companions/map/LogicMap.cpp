/*
 * Fetches the character list when the map opens and feeds it to the panel entry by entry. The
 * opening message stores the names, shows the panel and sends a request; the matching answer then
 * starts the ShowRoles coroutine. mRequest and mShowStep tell what is under way, and StopShow
 * resets both for a new opening.
 */
#include "companions/map/LogicMap.h"

#include "companions/map/UIMap.h"
#include "engine/core/Log.h"
#include "framework/DwpoString.h"
#include "framework/MsgRecords.h"
#include "framework/StoryMsgRecords.h"
#include "framework/UIStateHelper.h"
#include "net/MsgHttpBack.h"
#include "net/commands/NetCommands.h"
#include "reading/ReadEnums.h"
#include "startup/DwpoUtils.h"

void LogicMap::Start()
{
    MsgIds = { ChannelLogic::LogicMapEntry, ChannelLogic::ReqMapList };
    RegistMsg(MsgIds);
}

void LogicMap::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::LogicMapEntry: DOShowMap(msg); break;
    case ChannelLogic::ReqMapList: DOShowMapList(msg); break;
    default: LogUnhandled(msg); break;
    }
}

void LogicMap::DOShowMap(MsgBase& msg)
{
    mRoleNameList = msg.As<MsgLogicMap>().RoleNameList;
    StopShow();
    // The panel is told at once (not queued behind this message), so its
    // row is empty before the answer can fill it.
    SendMsg(MsgData<bool>(ChannelUI::UIMapState, true));
    RequestMap();
    MsgUITopMenuPoint point;
    point.Type = static_cast<int>(eReadTopMenuType::TYPE_MAP);
    point.Show = false;
    SendMsg(point);
}

void LogicMap::RequestMap()
{
    auto command = NetCommands::MapList();
    // Kept before sending, as DOShowMapList compares it with the answer's OriginMsg. A newer
    // request replaces it, and the older answer then no longer matches.
    mRequest = command.Ptr();
    command.Send(this);
}

void LogicMap::StopShow()
{
    if (mShowStep)
        StopCoroutine(mShowStep);
    mShowStep = 0;
    mRequest.reset();
}

std::string LogicMap::ShownName(const JRoleInfo& role)
{
    const int lead = DwpoUtils::GetLeadRoleID();
    if (lead <= 0 || role.roleid != lead)
        return role.rolename;
    // The first entry with the lead's id decides; if its name is empty, ME stays.
    std::string name = DwpoString::ME;
    for (const auto& entry : mRoleNameList) {
        engine::Log::Info("设置名字表：" + entry.rolename);
        if (entry.roleid == lead) {
            if (!entry.rolename.empty())
                name = entry.rolename;
            break;
        }
    }
    return name;
}

void LogicMap::DOShowMapList(MsgBase& msg)
{
    // An answer for an earlier opening, or one that comes after the map hid,
    // is dropped.
    auto* back = msg.TryAs<MsgHttpBack>();
    if (!back || !mRequest || back->OriginMsg != mRequest)
        return;
    mRequest.reset();
    if (!mUI)
        return;
    auto answer = msg.TryChangeToMsgNetBack<std::vector<JRoleInfo>>();
    if (!answer || !answer->isSuccess()) {
        // The retry sends a fresh request, which sets mRequest again; the panel stays open
        // meanwhile.
        mUI->ShowState(eDataState::TYPE_ERROR_NET, [this] { RequestMap(); });
        return;
    }
    if (!answer->data || answer->data->empty()) {
        mUI->ShowState(eDataState::TYPE_EMPTY_MAP);
        return;
    }
    mUI->ShowState(eDataState::TYPE_HIDE);
    StopShow();
    // The coroutine owns the list, since it goes on after this message is done with.
    mShowStep = StartCoroutine(ShowRoles(std::move(*answer->data)));
}

engine::Task LogicMap::ShowRoles(std::vector<JRoleInfo> roles)
{
    for (size_t i = 0; i < roles.size(); ++i) {
        JRoleInfo& role = roles[i];
        role.rolename = ShownName(role);
        if (mUI)
            mUI->AddRole(role, i == 0);
        // The wait follows the last entry too: with three characters IsShowing stays true for
        // about 0.3 s.
        co_await engine::WaitSeconds(ITEM_SECONDS);
    }
    mShowStep = 0;
}
