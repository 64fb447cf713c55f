#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/media/AudioMixer.h"
#include "engine/media/AudioSource.h"
#include "engine/media/SdlAudioDevice.h"
#include "tests/testkit/TestApp.h"

using engine::AudioClip;
using engine::AudioMixer;

// SDL's dummy driver runs the real audio thread without a sound card, so the
// device's callback path is exercised on CI machines too.
TEST(SdlAudioDeviceTest, SdlsAudioThreadPullsTheMix)
{
    engine::Engine::Instance().Reset();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::SdlAudioDevice probe;
    if (!probe.Open(AudioMixer::Instance())) {
        unsetenv("SDL_AUDIODRIVER");
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    probe.Close();
    AudioMixer::Instance().SetDevice(std::make_unique<engine::SdlAudioDevice>());
    EXPECT_STREQ(AudioMixer::Instance().Device().Name(), "sdl");
    {
        auto* source = engine::Node::Create("Audio")->AddComponent<engine::AudioSource>();
        auto clip = AudioClip::Create("short", 4800, 1, 48000);
        clip->SetData(std::vector<float>(4800, 0.5f), 0);
        source->SetClip(clip);
        source->Play();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (source->IsPlaying() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(source->IsPlaying()) << "the audio thread played the clip to its end";
    }
    AudioMixer::Instance().CloseDevice();
    engine::Engine::Instance().Reset();
    unsetenv("SDL_AUDIODRIVER");
}
