/*
 * Registers the ending screen's logic message, accepts it without action and logs any other.
 */
#include "companions/finish/LogicFinish.h"

void LogicFinish::Start()
{
    MsgIds = { ChannelLogic::LogicFinishEntry };
    RegistMsg(MsgIds);
}

void LogicFinish::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelLogic::LogicFinishEntry: break;
    default: LogUnhandled(msg); break;
    }
}
