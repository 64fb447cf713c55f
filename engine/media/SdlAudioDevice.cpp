/*
 * Opens the sound card through SDL and lets SDL's audio thread fetch its sound from the mixer.
 * Open prepares the subsystem, the device and the mixer's rate in that order, and Close undoes
 * them in reverse. The mixer must outlive the open device, since the callback uses it through a
 * plain pointer.
 */
#include "engine/media/SdlAudioDevice.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/media/AudioMixer.h"

namespace engine {

SdlAudioDevice::SdlAudioDevice(int sampleRate)
    : mSampleRate(sampleRate)
{
}

SdlAudioDevice::~SdlAudioDevice() { Close(); }

bool SdlAudioDevice::Open(AudioMixer& mixer)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("SDL audio: ") + SDL_GetError());
        return false;
    }
    mSubsystemStarted = true;
    SDL_AudioSpec want {};
    want.freq = mSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::kOutputChannels;
    want.samples = 1024;
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have {};
    mMixer = &mixer;
    // Only the rate may differ: the mixer resamples, but it always writes
    // stereo floats, so SDL converts anything else.
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (mDevice == 0) {
        Log::Warning(std::string("SDL audio: ") + SDL_GetError());
        mMixer = nullptr;
        // Balances the SDL_InitSubSystem above, as SDL counts these calls.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mSubsystemStarted = false;
        return false;
    }
    // The card may have chosen another rate. The device starts paused, so the mixer knows the real
    // rate before the callback first asks for sound.
    mSampleRate = have.freq;
    mixer.SetOutputRate(mSampleRate);
    SDL_PauseAudioDevice(mDevice, 0);
    return true;
}

// May be called repeatedly: each step runs only if its part is still open.
void SdlAudioDevice::Close()
{
    if (mDevice != 0) {
        // Waits for a running callback, so the mixer is not used afterwards.
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
    }
    mMixer = nullptr;
    if (mSubsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mSubsystemStarted = false;
    }
}

void SdlAudioDevice::Callback(void* userdata, uint8_t* stream, int len)
{
    auto* self = static_cast<SdlAudioDevice*>(userdata);
    // SDL gives the length in bytes; a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    int frames = len / static_cast<int>(sizeof(float) * AudioMixer::kOutputChannels);
    if (self->mMixer)
        self->mMixer->Mix(reinterpret_cast<float*>(stream), frames);
    else
        SDL_memset(stream, 0, static_cast<size_t>(len));
}

} // namespace engine
