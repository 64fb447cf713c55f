/*
 * Subscribes itself by message at start and, on destruction, reports through ListenerGone, when
 * set, before the base cleanup.
 */
#include "framework/UIBridgeBase.h"

#include "framework/MsgRecords.h"

void UIBridgeBase::Start()
{
    UINotchBase::Start();
    auto msg = MsgData<IBridgeListener*>::Create(ChannelRes::AddBridgeListener, this);
    SendMsg(std::static_pointer_cast<MsgBase>(msg));
}

void UIBridgeBase::OnDestroy()
{
    if (IBridgeListener::ListenerGone)
        IBridgeListener::ListenerGone(this);
    UINotchBase::OnDestroy();
}
