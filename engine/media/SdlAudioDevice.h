#pragma once
#include <cstdint>

#include "engine/media/AudioDevice.h"

namespace engine {

// The sound card through SDL2: SDL's audio thread pulls stereo float frames
// from the mixer. Used when the program runs with a window.
class SdlAudioDevice : public AudioDevice {
public:
    explicit SdlAudioDevice(int sampleRate = 48000);
    ~SdlAudioDevice() override;

    bool Open(AudioMixer& mixer) override;
    void Close() override;
    int SampleRate() const override { return mSampleRate; }
    const char* Name() const override { return "sdl"; }

private:
    static void Callback(void* userdata, uint8_t* stream, int len);

    int mSampleRate;
    uint32_t mDevice = 0;
    bool mSubsystemStarted = false;
    AudioMixer* mMixer = nullptr;
};

} // namespace engine
