/*
 * Gives a scene object its voice by forwarding play, pause, seek and volume calls to the shared
 * AudioMixer under the id in mId. Most calls pump the mixer first, so that voices have advanced to
 * the current frame time before state is read or changed. After Release the id is 0 and the mixer
 * is no longer called; setters for clip, loop and volume still store their value.
 */
#include "engine/media/AudioSource.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
    AudioMixer& Mixer() { return AudioMixer::Instance(); }
}

AudioSource::AudioSource()
    : mId(Mixer().AddSource())
{
}

AudioSource::~AudioSource() { Release(); }

void AudioSource::Release()
{
    // Zeroing the id makes a second call harmless, as when the destructor follows OnDestroy.
    if (mId != 0) {
        Mixer().RemoveSource(mId);
        mId = 0;
    }
}

// Mixing on the null device follows the frame clock; any source's update
// moves it, so "has the voice ended" is answered the same in every frame
// order.
void AudioSource::Update() { Mixer().Pump(); }

void AudioSource::OnDestroy()
{
    Mixer().Pump();
    Release();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip)
{
    // Setting the same clip again leaves its voice playing; a different one stops the main voice
    // but not the one-shots.
    if (clip == mClip)
        return;
    if (mId != 0) {
        Mixer().Pump();
        Mixer().StopMain(mId);
    }
    mClip = std::move(clip);
}

void AudioSource::Play()
{
    if (mId == 0 || !mClip)
        return;
    auto& mixer = Mixer();
    mixer.Pump();
    // On a paused source Play resumes the main voice where it stood. If there is none, or the
    // source was not paused, it falls through and starts from the beginning.
    if (mixer.IsPaused(mId)) {
        mixer.SetPaused(mId, false);
        if (mixer.HasMain(mId))
            return;
    }
    // The voice holds this snapshot, so a later SetData on the clip is heard only after the next
    // Play.
    mixer.PlayMain(mId, mClip->Snapshot(), mLoop);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale)
{
    if (mId == 0 || !clip)
        return;
    Mixer().Pump();
    Mixer().PlayOneShot(mId, clip->Snapshot(), volumeScale);
}

void AudioSource::Pause()
{
    if (mId == 0)
        return;
    Mixer().Pump();
    Mixer().SetPaused(mId, true);
}

void AudioSource::UnPause()
{
    if (mId == 0)
        return;
    Mixer().Pump();
    Mixer().SetPaused(mId, false);
}

void AudioSource::Stop()
{
    if (mId == 0)
        return;
    Mixer().Pump();
    Mixer().StopAll(mId);
    // The mixer skips paused sources entirely, so a pause left over from before Stop would hold
    // back later one-shots.
    Mixer().SetPaused(mId, false);
}

void AudioSource::SetLoop(bool loop)
{
    mLoop = loop;
    if (mId != 0) {
        Mixer().Pump();
        Mixer().SetLoop(mId, loop);
    }
}

void AudioSource::SetVolume(float volume)
{
    // NaN would pass through std::clamp unchanged, so non-finite values are refused and the old
    // volume stays.
    if (!std::isfinite(volume))
        return;
    mVolume = std::clamp(volume, 0.0f, 1.0f);
    if (mId != 0) {
        Mixer().Pump();
        Mixer().SetVolume(mId, mVolume);
    }
}

bool AudioSource::IsPlaying() const
{
    if (mId == 0)
        return false;
    Mixer().Pump();
    // HasMain stays true during a pause, hence the second test. One-shots do not count as playing
    // here.
    return Mixer().HasMain(mId) && !Mixer().IsPaused(mId);
}

bool AudioSource::IsPaused() const
{
    if (mId == 0)
        return false;
    // No pump is needed, because mixing reads the paused flag but never changes it.
    return Mixer().IsPaused(mId);
}

double AudioSource::Time() const
{
    if (mId == 0)
        return 0;
    Mixer().Pump();
    return Mixer().MainSeconds(mId);
}

void AudioSource::SetTime(double seconds)
{
    if (mId == 0)
        return;
    Mixer().Pump();
    Mixer().SeekMain(mId, seconds);
}

int AudioSource::PlayingOneShots() const
{
    if (mId == 0)
        return 0;
    Mixer().Pump();
    return Mixer().OneShotCount(mId);
}

} // namespace engine
