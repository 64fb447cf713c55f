/*
 * Plays short sounds through one audio source, either from a clip carried in the message or from a
 * stock clip looked up by eSoundType. Effect messages start the PlayEffect coroutine, while
 * EffectType messages play in the same call through ClipOf. The stock clips are filled in from
 * outside with SetClip, so a type may have no clip yet when its sound is asked for. Registration
 * works from Awake or Start, whichever first finds the audio manager.
 */
#include "frontend/AudioEffectPlayer.h"

#include <cmath>

#include "engine/core/Log.h"
#include "framework/ManagerBase.h"
#include "story/AudioVolumePrefs.h"

void AudioEffectPlayer::Awake()
{
    mEffectPlayer = GetNode()->AddComponent<engine::AudioSource>();
    mEffectPlayer->SetVolume(AudioVolumePrefs::Sound());
    Register();
}

void AudioEffectPlayer::Start() { Register(); }

void AudioEffectPlayer::Register()
{
    if (mRegistered || !AudioManager::Instance)
        return;
    // These ids match the cases of AnalysisMsg; an id added here without a case there ends in
    // LogUnhandled.
    MsgIds = { ChannelAudio::Effect, ChannelAudio::EffectType, ChannelAudio::ChangeVolumn };
    RegistMsg(MsgIds);
    mRegistered = true;
}

void AudioEffectPlayer::AnalysisMsg(MsgBase& msg)
{
    auto wrongRecord = [&] { engine::Log::Error(TypeName() + " wrong record for msg.MsgId=" + std::to_string(msg.MsgId)); };
    switch (msg.MsgId) {
    case ChannelAudio::Effect:
        if (auto* m = msg.TryAs<MsgAudioClip>())
            StartCoroutine(PlayEffect(m->data));
        else
            wrongRecord();
        break;
    case ChannelAudio::EffectType:
        if (auto* m = msg.TryAs<MsgData<eSoundType>>())
            PlayEffectType(m->data);
        else
            wrongRecord();
        break;
    case ChannelAudio::ChangeVolumn:
        if (auto* m = msg.TryAs<MsgAudioVolumn>())
            ChangeVolumn(*m);
        else
            wrongRecord();
        break;
    default: LogUnhandled(msg); break;
    }
}

// The clip is taken by value so that the coroutine holds its own share of it over the frame wait,
// when the message that brought it may be gone.
engine::Task AudioEffectPlayer::PlayEffect(std::shared_ptr<engine::AudioClip> clip)
{
    if (!clip) {
        engine::Log::Error("音效为空");
        co_return;
    }
    co_await engine::NextFrame();
    if (mEffectPlayer)
        mEffectPlayer->PlayOneShot(std::move(clip));
}

// A value that matches no case drops out of the switch to the null return. Leaving out a default
// lets a compiler warn when a new sound type has no case.
std::shared_ptr<engine::AudioClip> AudioEffectPlayer::ClipOf(eSoundType type) const
{
    switch (type) {
    case eSoundType::TYPE_CLICK: return mClipClick;
    case eSoundType::TYPE_SUCCESS: return mClipSuccess;
    case eSoundType::TYPE_DEBRIS_SHOW: return mClipDebrisShow;
    case eSoundType::TYPE_MULTI_OPTION_SHOW: return mClipMultiOptionShow;
    case eSoundType::TYPE_START_CLICK: return mClipStartClick;
    case eSoundType::TYPE_ANY_CLICK: return mClipStartAny;
    case eSoundType::TYPE_DEBRIS_CLICK: return mClipDebrisClick;
    case eSoundType::TYPE_ASIDE: return mClipAside;
    }
    return nullptr;
}

void AudioEffectPlayer::SetClip(eSoundType type, std::shared_ptr<engine::AudioClip> clip)
{
    // This switch must pair types and fields exactly as ClipOf does: TYPE_ANY_CLICK goes with
    // mClipStartAny in both. If they differed, a clip set for one type would play for another.
    std::shared_ptr<engine::AudioClip>* field = nullptr;
    switch (type) {
    case eSoundType::TYPE_CLICK: field = &mClipClick; break;
    case eSoundType::TYPE_SUCCESS: field = &mClipSuccess; break;
    case eSoundType::TYPE_DEBRIS_SHOW: field = &mClipDebrisShow; break;
    case eSoundType::TYPE_MULTI_OPTION_SHOW: field = &mClipMultiOptionShow; break;
    case eSoundType::TYPE_START_CLICK: field = &mClipStartClick; break;
    case eSoundType::TYPE_ANY_CLICK: field = &mClipStartAny; break;
    case eSoundType::TYPE_DEBRIS_CLICK: field = &mClipDebrisClick; break;
    case eSoundType::TYPE_ASIDE: field = &mClipAside; break;
    }
    if (field)
        *field = std::move(clip);
}

void AudioEffectPlayer::PlayEffectType(eSoundType type)
{
    // A missing stock clip is passed over without a log, unlike a null clip in PlayEffect, which
    // counts as an error.
    if (auto clip = ClipOf(type); clip && mEffectPlayer)
        mEffectPlayer->PlayOneShot(std::move(clip));
}

void AudioEffectPlayer::ChangeVolumn(const MsgAudioVolumn& msg)
{
    if (static_cast<eAudioSetType>(msg.Type) != eAudioSetType::TYPE_SOUND || !std::isfinite(msg.data))
        return;
    mEffectPlayer->SetVolume(msg.data);
}
