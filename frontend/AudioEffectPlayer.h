#pragma once
#include <memory>

#include "engine/core/Task.h"
#include "engine/media/AudioSource.h"
#include "framework/MonoBase.h"
#include "frontend/AudioRecords.h"
#include "story/StoryEnums.h"

// Short sound effects, played as one-shots so that they overlap: clips sent
// with Effect, and the stock sounds of the scene picked by eSoundType.
class AudioEffectPlayer : public AudioBase {
public:
    engine::AudioSource* mEffectPlayer = nullptr;
    // The stock sounds, one per eSoundType, set in the scene.
    std::shared_ptr<engine::AudioClip> mClipClick;
    std::shared_ptr<engine::AudioClip> mClipSuccess;
    std::shared_ptr<engine::AudioClip> mClipDebrisShow;
    std::shared_ptr<engine::AudioClip> mClipMultiOptionShow;
    std::shared_ptr<engine::AudioClip> mClipStartClick;
    std::shared_ptr<engine::AudioClip> mClipStartAny;
    std::shared_ptr<engine::AudioClip> mClipDebrisClick;
    std::shared_ptr<engine::AudioClip> mClipAside;

    void Awake() override;
    void Start() override;
    void AnalysisMsg(MsgBase& msg) override;

    // The stock clip of `type`; null for a value outside the enumeration.
    std::shared_ptr<engine::AudioClip> ClipOf(eSoundType type) const;
    // Sets the stock clip of `type`; a value outside the enumeration sets nothing.
    void SetClip(eSoundType type, std::shared_ptr<engine::AudioClip> clip);

private:
    // Waits one frame before playing.
    engine::Task PlayEffect(std::shared_ptr<engine::AudioClip> clip);
    void PlayEffectType(eSoundType type);
    void ChangeVolumn(const MsgAudioVolumn& msg);
    void Register();
    bool mRegistered = false;
};
