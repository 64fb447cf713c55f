/*
 * Turns audio messages into calls on one audio source that carries the music. Awake makes the
 * source at the stored music volume, and AnalysisMsg passes each message either to DoBGM, which
 * switches on the play type, or to ChangeVolumn. Registration needs the audio manager to exist, so
 * both Awake and Start try it.
 */
#include "frontend/AudioBGMPlayer.h"

#include <cmath>

#include "engine/core/Log.h"
#include "framework/ManagerBase.h"
#include "story/AudioVolumePrefs.h"

void AudioBGMPlayer::Awake()
{
    mBGMPlayer = GetNode()->AddComponent<engine::AudioSource>();
    mCurrVolumn = AudioVolumePrefs::Music();
    mBGMPlayer->SetVolume(mCurrVolumn);
    Register();
}

// A player made before the audio manager registers when it starts instead.
void AudioBGMPlayer::Start() { Register(); }

void AudioBGMPlayer::Register()
{
    // When Awake has already registered, the flag keeps Start from registering the same ids again.
    if (mRegistered || !AudioManager::Instance)
        return;
    MsgIds = { ChannelAudio::BGM, ChannelAudio::ChangeVolumn };
    RegistMsg(MsgIds);
    mRegistered = true;
}

void AudioBGMPlayer::AnalysisMsg(MsgBase& msg)
{
    switch (msg.MsgId) {
    case ChannelAudio::BGM:
        if (auto* m = msg.TryAs<MsgAudioClip>())
            DoBGM(*m);
        else
            engine::Log::Error(TypeName() + " wrong record for msg.MsgId=" + std::to_string(msg.MsgId));
        break;
    case ChannelAudio::ChangeVolumn:
        if (auto* m = msg.TryAs<MsgAudioVolumn>())
            ChangeVolumn(*m);
        else
            engine::Log::Error(TypeName() + " wrong record for msg.MsgId=" + std::to_string(msg.MsgId));
        break;
    default: LogUnhandled(msg); break;
    }
}

void AudioBGMPlayer::DoBGM(MsgAudioClip& msg)
{
    if (!mBGMPlayer)
        return;
    switch (static_cast<ePlayType>(msg.Type)) {
    case ePlayType::TYPE_PLAY: PlayerBGM(msg.data); break;
    case ePlayType::TYPE_PAUSE: mBGMPlayer->Pause(); break;
    case ePlayType::TYPE_STOP: mBGMPlayer->Stop(); break;
    // Resumes a paused clip, restarts a stopped one.
    case ePlayType::TYPE_CONTINUE: mBGMPlayer->Play(); break;
    default: engine::Log::Warning(TypeName() + " unknown play type " + std::to_string(msg.Type)); break;
    }
}

void AudioBGMPlayer::PlayerBGM(std::shared_ptr<engine::AudioClip> clip)
{
    // The stop comes before the null check, so a play message without a clip ends the current
    // music and leaves silence.
    mBGMPlayer->Stop();
    if (!clip)
        return;
    mBGMPlayer->SetClip(std::move(clip));
    mBGMPlayer->SetLoop(true);
    mBGMPlayer->Play();
}

void AudioBGMPlayer::ChangeVolumn(const MsgAudioVolumn& msg)
{
    // The other audio players register for the same message id, so a volume meant for them arrives
    // here too and is dropped by its type.
    if (static_cast<eAudioSetType>(msg.Type) != eAudioSetType::TYPE_MUSIC || !std::isfinite(msg.data))
        return;
    mBGMPlayer->SetVolume(msg.data);
    // Read back from the source, so the field follows the volume the source reports, not the one
    // asked for.
    mCurrVolumn = mBGMPlayer->Volume();
}
