#pragma once
#include <memory>

#include "engine/media/AudioSource.h"
#include "framework/MonoBase.h"
#include "frontend/AudioRecords.h"

// The background music: one looping clip, started, paused, stopped and
// continued by BGM messages, at the music volume.
class AudioBGMPlayer : public AudioBase {
public:
    engine::AudioSource* mBGMPlayer = nullptr;
    float mCurrVolumn = 0;

    void Awake() override;
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

private:
    void DoBGM(MsgAudioClip& msg);
    // Changes are immediate: the old music stops and the new one starts from
    // its beginning, even when it is the same clip.
    void PlayerBGM(std::shared_ptr<engine::AudioClip> clip);
    void ChangeVolumn(const MsgAudioVolumn& msg);
    void Register();
    bool mRegistered = false;
};
