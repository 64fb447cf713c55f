/*
 * Registers for the ids in mPanels and forwards each message to its panel's ShowEntry; ids without
 * a panel go to LogUnhandled.
 */
#include "companions/LogicEntryStandIn.h"

#include "companions/UIScreenStandIn.h"

void LogicEntryStandIn::Start()
{
    MsgIds.clear();
    for (const auto& [id, panel] : mPanels)
        MsgIds.push_back(id);
    RegistMsg(MsgIds);
}

void LogicEntryStandIn::AnalysisMsg(MsgBase& msg)
{
    auto it = mPanels.find(msg.MsgId);
    if (it == mPanels.end() || !it->second) {
        LogUnhandled(msg);
        return;
    }
    it->second->ShowEntry(msg);
}
