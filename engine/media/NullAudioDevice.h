#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/media/AudioDevice.h"

namespace engine {

// The device of headless runs and CI: no sound card, but the mixer still
// runs as the frame clock moves, so voices end on time and what was mixed
// can be captured and inspected by a test.
class NullAudioDevice : public AudioDevice {
public:
    explicit NullAudioDevice(int sampleRate = 48000);

    bool Open(AudioMixer& mixer) override;
    void Close() override;
    int SampleRate() const override { return mSampleRate; }
    const char* Name() const override { return "null"; }
    // Mixes every frame between the previous call's time and `seconds`. The
    // first call only sets the start; a clock that went back (a new engine
    // run) starts over from there.
    void AdvanceTo(double seconds) override;

    // While capturing, mixed stereo frames are kept for TakeCaptured.
    void SetCapture(bool capture);
    std::vector<float> TakeCaptured();
    int64_t MixedFrames() const { return mMixedFrames; }

private:
    int mSampleRate;
    AudioMixer* mMixer = nullptr;
    bool mStarted = false;
    double mStartSeconds = 0;
    double mLastSeconds = 0;
    int64_t mMixedFrames = 0;
    bool mCapture = false;
    std::vector<float> mScratch;
    std::vector<float> mCaptured;
};

} // namespace engine
