/*
 * Sends the chosen sound type as an effect message on pointer down.
 */
#include "framework/ClickPlaySound.h"

#include "framework/MsgRecords.h"

void ClickPlaySound::OnPointerDown(engine::PointerEventData& e)
{
    SendMsg(MsgData<eSoundType>(ChannelAudio::EffectType, SoundType));
}
