#include "frontend/AudioVoicePlayer.h"

#include <cmath>

#include "engine/core/Log.h"
#include "framework/ManagerBase.h"
#include "story/AudioVolumePrefs.h"

void AudioVoicePlayer::Awake()
{
    mPlayer = GetNode()->AddComponent<engine::AudioSource>();
    mPlayer->SetVolume(AudioVolumePrefs::Voice());
    Register();
}

void AudioVoicePlayer::Start() { Register(); }

void AudioVoicePlayer::Register()
{
    if (mRegistered || !AudioManager::Instance)
        return;
    MsgIds = { ChannelAudio::EffectRole, ChannelAudio::ChangeVolumn };
    RegistMsg(MsgIds);
    mRegistered = true;
}

void AudioVoicePlayer::AnalysisMsg(MsgBase& msg)
{
    auto wrongRecord = [&] { engine::Log::Error(TypeName() + " wrong record for msg.MsgId=" + std::to_string(msg.MsgId)); };
    switch (msg.MsgId) {
    case ChannelAudio::EffectRole:
        if (auto* m = msg.TryAs<MsgAudioClip>())
            DoEffectRole(*m);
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

void AudioVoicePlayer::DoEffectRole(MsgAudioClip& msg)
{
    // Every message replaces the callback, so a pause or a stop sent without
    // one leaves a running wait with nothing to call.
    mActionFinish = msg.Func;
    switch (static_cast<ePlayType>(msg.Type)) {
    case ePlayType::TYPE_PLAY: PlayVoice(msg.data); break;
    case ePlayType::TYPE_PAUSE: mPlayer->Pause(); break;
    case ePlayType::TYPE_STOP: StopPlay(); break;
    case ePlayType::TYPE_CONTINUE: break; // voices are not resumed
    default: engine::Log::Warning(TypeName() + " unknown play type " + std::to_string(msg.Type)); break;
    }
}

void AudioVoicePlayer::PlayVoice(std::shared_ptr<engine::AudioClip> clip)
{
    if (!clip) {
        mPlayer->Stop();
        return;
    }
    // The old wait goes even when its voice is paused or has just ended:
    // left running it would call the new voice's callback at the old
    // voice's end.
    StopPlay();
    mPlayer->SetClip(clip);
    mPlayer->SetLoop(false);
    mPlayer->Play();
    if (mActionFinish)
        mFinishWait = StartCoroutine(WaitFinish(clip->Length()));
}

void AudioVoicePlayer::StopPlay()
{
    mPlayer->Stop();
    if (mFinishWait != 0) {
        StopCoroutine(mFinishWait);
        mFinishWait = 0;
    }
}

engine::Task AudioVoicePlayer::WaitFinish(double seconds)
{
    co_await engine::WaitSeconds(seconds);
    mFinishWait = 0;
    // The callback may send the next voice, which replaces mActionFinish.
    if (auto finish = mActionFinish)
        finish();
}

void AudioVoicePlayer::ChangeVolumn(const MsgAudioVolumn& msg)
{
    if (static_cast<eAudioSetType>(msg.Type) != eAudioSetType::TYPE_VOICE || !std::isfinite(msg.data))
        return;
    mPlayer->SetVolume(msg.data);
}
