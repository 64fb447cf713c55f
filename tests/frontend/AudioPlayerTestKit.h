/*
 * Lets the audio tests measure what a player does without sound hardware. PlayerTest puts a null
 * device under the mixer and captures its output; a test sends a record with SendClip or
 * SendVolumn, runs frames and reads the result with LastLevel. Clips of constant level make that
 * result plain arithmetic, clip level times volume, summed over the clips that sound.
 */
#pragma once
// Shared set-up of the audio player tests: the bus, a fresh preferences
// store, the null audio device capturing the mix, and clips of constant level.
#include <cmath>
#include <memory>
#include <vector>

#include "engine/media/AudioClip.h"
#include "engine/media/AudioMixer.h"
#include "engine/media/NullAudioDevice.h"
#include "engine/platform/Preferences.h"
#include "frontend/AudioRecords.h"
#include "story/AudioVolumePrefs.h"
#include "tests/testkit/BusWatcher.h"

namespace audiotest {

constexpr int kRate = 48000;

inline std::shared_ptr<engine::AudioClip> Constant(double seconds, float value, const char* name = "clip")
{
    // 0.5 s gives 24000 frames. Rounding keeps a product that falls just short of a whole number
    // from losing a frame.
    int frames = static_cast<int>(std::lround(seconds * kRate));
    auto clip = engine::AudioClip::Create(name, frames, 1, kRate);
    clip->SetData(std::vector<float>(static_cast<size_t>(frames), value), 0);
    return clip;
}

class PlayerTest : public testkit::BusTest {
protected:
    void SetUp() override
    {
        engine::Preferences::Instance().Close();
        AudioVolumePrefs::IsAndroid = false;
        BusTest::SetUp();
        auto device = std::make_unique<engine::NullAudioDevice>(kRate);
        // The pointer is fetched before the move hands the device to the mixer, and must not be
        // used once TearDown has closed the device.
        mDevice = device.get();
        engine::AudioMixer::Instance().SetDevice(std::move(device));
        mDevice->SetCapture(true);
    }
    void TearDown() override
    {
        BusTest::TearDown();
        engine::AudioMixer::Instance().CloseDevice();
        engine::Preferences::Instance().Close();
        AudioVolumePrefs::IsAndroid = false;
    }
    template <class T>
    T* Make() { return engine::Node::Create("Audio")->AddComponent<T>(); }

    void SendClip(uint16_t id, std::shared_ptr<engine::AudioClip> clip, ePlayType type = ePlayType::TYPE_PLAY, std::function<void()> func = {})
    {
        auto msg = MsgAudioClip::Create(id, std::move(clip));
        msg->Type = static_cast<int>(type);
        msg->Func = std::move(func);
        center->SendMsg(msg);
    }
    void SendVolumn(eAudioSetType type, float volume)
    {
        auto msg = MsgAudioVolumn::Create(ChannelAudio::ChangeVolumn, volume);
        msg->Type = static_cast<int>(type);
        center->SendMsg(msg);
    }
    // The left output of the last captured frame (the mix is mono on both sides).
    float LastLevel()
    {
        // Two samples make a frame, so the left one is at size - 2. With no whole frame captured
        // the result is 0, the same as silence.
        auto out = mDevice->TakeCaptured();
        return out.size() >= 2 ? out[out.size() - 2] : 0.0f;
    }

    engine::NullAudioDevice* mDevice = nullptr;
};

} // namespace audiotest
