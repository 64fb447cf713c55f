#pragma once
#include <memory>

#include "engine/media/AudioClip.h"
#include "framework/MsgRecords.h"

// What a music or voice message asks of its player (`Type` of BGM and EffectRole).
enum class ePlayType : int {
    TYPE_PLAY = 0,
    TYPE_PAUSE = 1,
    TYPE_STOP = 2,
    TYPE_CONTINUE = 3,
};

// Which player a ChangeVolumn message is for (its `Type`).
enum class eAudioSetType : int {
    TYPE_SOUND = 0,
    TYPE_MUSIC = 1,
    TYPE_VOICE = 2,
};

// The record of BGM, Effect and EffectRole: `data` is the clip (may be absent).
using MsgAudioClip = MsgData<std::shared_ptr<engine::AudioClip>>;
// The record of ChangeVolumn: `data` is the volume 0..1.
using MsgAudioVolumn = MsgData<float>;
