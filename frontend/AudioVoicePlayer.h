#pragma once
#include <functional>
#include <memory>

#include "engine/core/Task.h"
#include "engine/media/AudioSource.h"
#include "framework/MonoBase.h"
#include "frontend/AudioRecords.h"

// The characters' voices: one voice at a time, and a finish callback called
// when the voice's length of game time has passed (the reading view ends the
// speaking animation and, in auto mode, advances there).
class AudioVoicePlayer : public AudioBase {
public:
    engine::AudioSource* mPlayer = nullptr;
    std::function<void()> mActionFinish;

    void Awake() override;
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    bool HasPendingFinish() const { return mFinishWait != 0; }

private:
    void DoEffectRole(MsgAudioClip& msg);
    void PlayVoice(std::shared_ptr<engine::AudioClip> clip);
    // Stops the voice and cancels its pending finish wait.
    void StopPlay();
    engine::Task WaitFinish(double seconds);
    void ChangeVolumn(const MsgAudioVolumn& msg);
    void Register();

    engine::CoroutineId mFinishWait = 0;
    bool mRegistered = false;
};
