/*
 * Announces the component to the bridge by message at start and withdraws it on destruction,
 * before the base class cleans up.
 */
#include "framework/LogicBridgeBase.h"

void LogicBridgeBase::Start()
{
    auto msg = MsgData<IBridgeListener*>::Create(ChannelRes::AddBridgeListener, this);
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

void LogicBridgeBase::OnDestroy()
{
    if (IBridgeListener::ListenerGone)
        IBridgeListener::ListenerGone(this);
    LogicBase::OnDestroy();
}
