#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/media/AudioClip.h"
#include "engine/media/AudioMixer.h"

namespace engine {

// A component that plays clips: one main clip (play, pause, stop, loop,
// seek) and any number of overlapping one-shots, all at the source's volume.
// The sound stops when the component is destroyed.
class AudioSource : public Component {
public:
    AudioSource();
    ~AudioSource() override;

    void Update() override;
    void OnDestroy() override;

    // Changing the clip stops the main voice.
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& Clip() const { return mClip; }

    // Resumes a paused main voice; otherwise plays the clip from the start.
    void Play();
    // Plays `clip` once over whatever else plays; Stop also ends it.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    // Holds the main voice and the one-shots where they are.
    void Pause();
    void UnPause();
    void Stop();

    void SetLoop(bool loop);
    bool Loop() const { return mLoop; }
    // 0..1; values outside are clamped, a non-number is ignored.
    void SetVolume(float volume);
    float Volume() const { return mVolume; }

    // The main voice is sounding: started, not paused, not at its end.
    bool IsPlaying() const;
    bool IsPaused() const;
    // Position of the main voice in seconds (0 when it is not playing).
    double Time() const;
    void SetTime(double seconds);
    // Seconds of the clip, 0 without one.
    double Length() const { return mClip ? mClip->Length() : 0.0; }
    int PlayingOneShots() const;

private:
    void Release();

    AudioMixer::SourceId mId = 0;
    std::shared_ptr<AudioClip> mClip;
    bool mLoop = false;
    float mVolume = 1.0f;
};

} // namespace engine
