#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/backend/Backend.h"
#include "engine/media/AudioMixer.h"
#include "engine/media/AudioSource.h"
#include "engine/media/SdlAudioDevice.h"
#include "tests/testkit/TestApp.h"

using engine::AudioClip;
using engine::AudioMixer;

namespace {
// Chooses SDL's dummy driver for the test; false (and the choice undone)
// when this SDL has none.
bool UseDummyDriver()
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::SdlAudioDevice probe;
    if (!probe.Open(AudioMixer::Instance())) {
        unsetenv("SDL_AUDIODRIVER");
        return false;
    }
    probe.Close();
    return true;
}
}

// SDL's dummy driver runs the real audio thread without a sound card, so the
// device's callback path is exercised on CI machines too.
TEST(SdlAudioDeviceTest, SdlsAudioThreadPullsTheMix)
{
    engine::Engine::Instance().Reset();
    if (!UseDummyDriver())
        GTEST_SKIP() << "SDL has no dummy audio driver here";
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

// The scene is built before the frame loop runs, so its sources reach the
// mixer while the engine has no backend yet: the device picked then is only
// for the while, and a window's loop gets the real one (a headless run keeps
// the null device).
TEST(SdlAudioDeviceTest, SourcesMadeBeforeTheFrameLoopAreHeardOnceAWindowRuns)
{
    struct Platform : engine::Backend {
        explicit Platform(bool headless)
            : headless(headless)
        {
        }
        double NowSeconds() override { return 0; }
        void Sleep(double) override { }
        bool IsHeadless() const override { return headless; }
        bool headless;
    };
    engine::Engine::Instance().Reset();
    if (!UseDummyDriver())
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    struct Case {
        const char* what;
        bool headless;
        const char* device;
    };
    for (const auto& c : std::initializer_list<Case> { { "a window", false, "sdl" }, { "no window", true, "null" } }) {
        SCOPED_TRACE(c.what);
        auto& mixer = AudioMixer::Instance();
        mixer.CloseDevice();
        engine::Engine::Instance().SetBackend(nullptr);
        EXPECT_STREQ(mixer.Device().Name(), "null") << "nothing to play on before the loop";
        Platform platform(c.headless);
        engine::Engine::Instance().SetBackend(&platform);
        EXPECT_STREQ(mixer.Device().Name(), c.device);
        // Once chosen with a backend, the device stays.
        engine::Engine::Instance().SetBackend(nullptr);
        EXPECT_STREQ(mixer.Device().Name(), c.device);
    }
    AudioMixer::Instance().CloseDevice();
    engine::Engine::Instance().Reset();
    unsetenv("SDL_AUDIODRIVER");
}
