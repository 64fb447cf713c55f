/*
 * Drives the mixer from a clock passed in by the caller instead of a sound card. Open attaches the
 * mixer and resets the count; AdvanceTo then works out how many frames should exist by now and
 * mixes or skips the difference. After Close, AdvanceTo does nothing.
 */
#include "engine/media/NullAudioDevice.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/media/AudioMixer.h"

namespace engine {

NullAudioDevice::NullAudioDevice(int sampleRate)
    : mSampleRate(sampleRate > 0 ? sampleRate : 48000)
{
}

bool NullAudioDevice::Open(AudioMixer& mixer)
{
    mMixer = &mixer;
    mixer.SetOutputRate(mSampleRate);
    mStarted = false;
    mMixedFrames = 0;
    return true;
}

void NullAudioDevice::Close() { mMixer = nullptr; }

void NullAudioDevice::AdvanceTo(double seconds)
{
    if (!mMixer || !std::isfinite(seconds))
        return;
    if (!mStarted || seconds < mLastSeconds) {
        mStarted = true;
        mStartSeconds = seconds;
        mLastSeconds = seconds;
        mMixedFrames = 0;
        return;
    }
    mLastSeconds = seconds;
    // Frames are counted from the start, not summed per call, so rounding
    // never drifts however the frames are sliced.
    int64_t target = std::llround((seconds - mStartSeconds) * mSampleRate);
    // At 48000 Hz, a step from the start to 0.1 s later gives a target of 4800: four chunks of
    // 1024, then one of 704.
    constexpr int64_t kChunk = 1024;
    while (mMixedFrames < target) {
        int frames = static_cast<int>(std::min(kChunk, target - mMixedFrames));
        if (mCapture) {
            mScratch.resize(static_cast<size_t>(frames) * AudioMixer::kOutputChannels);
            mMixer->Mix(mScratch.data(), frames);
            mCaptured.insert(mCaptured.end(), mScratch.begin(), mScratch.end());
        } else {
            // Nobody hears this device: the voices only move on in time.
            mMixer->Advance(frames);
        }
        mMixedFrames += frames;
    }
}

void NullAudioDevice::SetCapture(bool capture)
{
    mCapture = capture;
    // Turning capture off discards what was not yet taken.
    if (!capture)
        mCaptured.clear();
}

// Leaves the buffer empty, so the next call returns only later frames.
std::vector<float> NullAudioDevice::TakeCaptured() { return std::exchange(mCaptured, {}); }

} // namespace engine
