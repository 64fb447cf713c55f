/*
 * Plays constant or simply patterned clips through AudioSource components and compares both their
 * state and the mixed samples with values worked out beforehand. The fixture gives the shared
 * AudioMixer a NullAudioDevice that captures its output; RunFrames and RunFor move the engine on,
 * and TakeCaptured hands over what was mixed since the last take, so a test drops the capture
 * whenever older sound would shift its indices. The last test drives mixers of its own, without
 * engine or device, and compares a run that starts silent with one heard throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/media/AudioMixer.h"
#include "engine/media/AudioSource.h"
#include "engine/media/NullAudioDevice.h"
#include "tests/testkit/TestApp.h"

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;
using engine::Node;
using engine::NullAudioDevice;

namespace {

constexpr int kRate = 48000;
// 48000 / 60 = 800 output frames, which make 1600 floats in the stereo capture.
constexpr int kFrame = kRate / 60; // output frames per engine frame

// A mono or stereo clip whose every frame holds the same values.
std::shared_ptr<AudioClip> Constant(double seconds, std::vector<float> values, int rate = kRate)
{
    int channels = static_cast<int>(values.size());
    int frames = static_cast<int>(std::lround(seconds * rate));
    auto clip = AudioClip::Create("constant", frames, channels, rate);
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    // Samples are interleaved, so the index modulo the channel count picks the value: { 0.2, -0.1
    // } becomes 0.2, -0.1, 0.2, -0.1 and so on.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = values[i % channels];
    clip->SetData(data, 0);
    return clip;
}

// Engine tests with the null device capturing everything mixed.
class AudioSourceTest : public testkit::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        auto device = std::make_unique<NullAudioDevice>(kRate);
        // The mixer takes ownership on the next line, so this plain pointer is kept first for
        // reading the capture; it must not be used once TearDown has closed the device.
        mDevice = device.get();
        AudioMixer::Instance().SetDevice(std::move(device));
        // The mixer is shared by the tests, and one of them leaves the master volume at 0.5.
        AudioMixer::Instance().SetMasterVolume(1);
        mDevice->SetCapture(true);
    }
    void TearDown() override
    {
        EngineTest::TearDown();
        AudioMixer::Instance().CloseDevice();
    }
    AudioSource* NewSource() { return Node::Create("Audio")->AddComponent<AudioSource>(); }
    // Left and right of output frame `i` of the capture.
    static std::pair<float, float> At(const std::vector<float>& out, size_t i) { return { out[2 * i], out[2 * i + 1] }; }

    NullAudioDevice* mDevice = nullptr;
};

} // namespace

TEST_F(AudioSourceTest, SumsEverySourceWithItsVolume)
{
    auto a = NewSource();
    auto b = NewSource();
    a->SetClip(Constant(1.0, { 0.25f }));
    b->SetClip(Constant(1.0, { 0.2f, -0.1f }));
    a->SetVolume(0.5f);
    a->Play();
    b->Play();
    RunFrames(3);
    auto out = mDevice->TakeCaptured();
    ASSERT_EQ(out.size(), size_t(3 * kFrame * 2));
    for (size_t i : { size_t(0), size_t(kFrame), size_t(3 * kFrame - 1) }) {
        // The mono clip reaches both sides at 0.25 * 0.5 = 0.125, so left is 0.325 and right
        // 0.025.
        EXPECT_FLOAT_EQ(At(out, i).first, 0.125f + 0.2f) << i;
        EXPECT_FLOAT_EQ(At(out, i).second, 0.125f - 0.1f) << i;
    }
    // A live volume change reaches the next frame's samples.
    b->SetVolume(0);
    RunFrames(1);
    out = mDevice->TakeCaptured();
    EXPECT_FLOAT_EQ(At(out, 0).first, 0.125f);
    EXPECT_FLOAT_EQ(At(out, 0).second, 0.125f);
}

TEST_F(AudioSourceTest, MasterVolumeScalesAndTheSumIsClipped)
{
    auto a = NewSource();
    auto b = NewSource();
    a->SetClip(Constant(1.0, { 0.75f }));
    b->SetClip(Constant(1.0, { 0.75f }));
    a->Play();
    b->Play();
    RunFrames(1);
    EXPECT_FLOAT_EQ(At(mDevice->TakeCaptured(), 10).first, 1.0f);
    AudioMixer::Instance().SetMasterVolume(0.5f);
    RunFrames(1);
    // Scaling comes before clipping: (0.75 + 0.75) * 0.5 = 0.75, where clipping the sum to 1 first
    // would give 0.5.
    EXPECT_FLOAT_EQ(At(mDevice->TakeCaptured(), 10).first, 0.75f);
}

TEST_F(AudioSourceTest, AClipPlaysForItsLengthThenEnds)
{
    auto s = NewSource();
    s->SetClip(Constant(0.5, { 0.5f }));
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    RunFor(0.25);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->Time(), 0.25, 1e-9);
    // Half a second is 30 engine frames, so this run ends exactly at the clip's last sample, and
    // the position goes back to 0.
    RunFor(0.25);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->Time(), 0);
    RunFrames(2);
    auto out = mDevice->TakeCaptured();
    // 15 + 15 + 2 engine frames. Output frame 23999 is the clip's last and 24000 the first silent
    // one.
    ASSERT_EQ(out.size(), size_t(32 * kFrame * 2));
    EXPECT_FLOAT_EQ(At(out, kRate / 2 - 1).first, 0.5f);
    EXPECT_FLOAT_EQ(At(out, kRate / 2).first, 0.0f);
}

TEST_F(AudioSourceTest, ALoopWrapsWithoutAGapAndNeverEnds)
{
    // A ramp of 100 frames: the output must repeat it exactly.
    auto clip = AudioClip::Create("ramp", 100, 1, kRate);
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i)
        ramp[i] = i / 200.0f;
    clip->SetData(ramp, 0);
    auto s = NewSource();
    s->SetClip(clip);
    s->SetLoop(true);
    s->Play();
    RunFor(1.0);
    EXPECT_TRUE(s->IsPlaying());
    auto out = mDevice->TakeCaptured();
    ASSERT_EQ(out.size(), size_t(kRate * 2));
    // Indices on both sides of the first seam, one deep inside (4567 is ramp 67) and the very last
    // (47999 is ramp 99).
    for (size_t i : { size_t(0), size_t(99), size_t(100), size_t(101), size_t(4567), size_t(kRate - 1) })
        EXPECT_FLOAT_EQ(At(out, i).first, ramp[i % 100]) << i;
    // Turning the loop off lets the current pass finish.
    s->SetLoop(false);
    // One engine frame mixes 800 output frames, more than a 100-frame pass can still hold, so the
    // clip ends within it.
    RunFrames(1);
    EXPECT_FALSE(s->IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheMainClip)
{
    auto s = NewSource();
    s->SetClip(Constant(1.0, { 0.1f }));
    s->Play();
    // 0.1 s is 4800 output frames or 6 engine frames. The first shot covers engine frames 0 to 5;
    // the second, begun after 3, covers 3 to 8.
    auto shot = Constant(0.1, { 0.2f });
    s->PlayOneShot(shot);
    RunFor(0.05);
    s->PlayOneShot(shot, 0.5f);
    EXPECT_EQ(s->PlayingOneShots(), 2);
    RunFrames(4); // 0.117 s: the first has ended
    EXPECT_EQ(s->PlayingOneShots(), 1);
    RunFrames(2); // 0.15 s: so has the second
    EXPECT_EQ(s->PlayingOneShots(), 0);
    EXPECT_TRUE(s->IsPlaying()) << "one-shots leave the main clip alone";
    auto out = mDevice->TakeCaptured();
    const size_t second = kRate / 20; // the second shot starts 0.05 s in
    // Output frames 10, 2410 and 4810 fall where the first shot, both shots and the second alone
    // are sounding. The second adds 0.2 * 0.5 = 0.1.
    EXPECT_FLOAT_EQ(At(out, 10).first, 0.1f + 0.2f);
    EXPECT_FLOAT_EQ(At(out, second + 10).first, 0.1f + 0.2f + 0.1f);
    EXPECT_FLOAT_EQ(At(out, kRate / 10 + 10).first, 0.1f + 0.1f);
    // The source's volume applies to its one-shots as well.
    s->SetVolume(0.5f);
    s->PlayOneShot(shot);
    RunFrames(1);
    EXPECT_FLOAT_EQ(At(mDevice->TakeCaptured(), 0).first, 0.05f + 0.1f);
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndPlayResumes)
{
    auto s = NewSource();
    s->SetClip(Constant(1.0, { 0.5f }));
    s->Play();
    s->PlayOneShot(Constant(0.5, { 0.25f }));
    RunFor(0.25);
    s->Pause();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(s->IsPaused());
    // Longer than the 0.25 s the one-shot has left, so it would be gone if pausing did not hold
    // one-shots too.
    RunFor(0.5);
    EXPECT_NEAR(s->Time(), 0.25, 1e-9);
    EXPECT_EQ(s->PlayingOneShots(), 1);
    // Drops everything up to the resume, so that index 0 below is the first frame after it.
    mDevice->TakeCaptured();
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    RunFor(0.25);
    EXPECT_NEAR(s->Time(), 0.5, 1e-9);
    EXPECT_FLOAT_EQ(At(mDevice->TakeCaptured(), 0).first, 0.75f);
    // Play on a playing source starts again from the beginning.
    s->Play();
    EXPECT_EQ(s->Time(), 0);
}

TEST_F(AudioSourceTest, StopEndsEverythingAndANewClipStopsTheOld)
{
    auto s = NewSource();
    s->SetClip(Constant(1.0, { 0.5f }));
    s->Play();
    s->PlayOneShot(Constant(1.0, { 0.25f }));
    RunFrames(2);
    s->Stop();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(s->PlayingOneShots(), 0);
    // No frame runs between Play and SetClip, so it is SetClip itself that stops the source, and
    // the new clip does not start on its own.
    s->Play();
    s->SetClip(Constant(1.0, { 0.125f }));
    EXPECT_FALSE(s->IsPlaying());
    mDevice->TakeCaptured();
    RunFrames(1);
    auto out = mDevice->TakeCaptured();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
}

TEST_F(AudioSourceTest, AClipAtAnotherRateKeepsItsDuration)
{
    for (int rate : { 8000, 22050, 44100, 96000 }) {
        auto s = NewSource();
        // The clip's frame count follows its rate, 4000 at 8000 Hz and 48000 at 96000 Hz, yet both
        // must fill 24000 output frames.
        s->SetClip(Constant(0.5, { 0.3f }, rate));
        s->Play();
        // 29 of the 30 engine frames: the clip must still play here and end in the next one.
        RunFor(0.5 - 1.0 / 60);
        EXPECT_TRUE(s->IsPlaying()) << rate;
        RunFrames(1);
        EXPECT_FALSE(s->IsPlaying()) << rate;
        auto out = mDevice->TakeCaptured();
        EXPECT_NEAR(At(out, 1000).first, 0.3f, 1e-6) << rate;
        Node::Destroy(s->GetNode());
        RunFrames(1);
        mDevice->TakeCaptured();
    }
}

TEST_F(AudioSourceTest, DestroyingTheSourceSilencesIt)
{
    NewSource(); // keeps the null device's clock moving once the other has gone
    auto s = NewSource();
    s->SetClip(Constant(2.0, { 0.5f }));
    s->SetLoop(true);
    s->Play();
    RunFrames(1);
    Node::Destroy(s->GetNode());
    // This frame's samples are thrown away, so the check covers only what is mixed after it.
    RunFrames(1);
    mDevice->TakeCaptured();
    RunFrames(2);
    auto out = mDevice->TakeCaptured();
    // all_of is true for an empty range, so without samples the next check would prove nothing.
    ASSERT_FALSE(out.empty());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
}

TEST_F(AudioSourceTest, IgnoresUnsafeValues)
{
    auto s = NewSource();
    s->SetVolume(0.4f);
    s->SetVolume(NAN);
    EXPECT_FLOAT_EQ(s->Volume(), 0.4f);
    s->SetVolume(7);
    EXPECT_FLOAT_EQ(s->Volume(), 1);
    s->SetVolume(-1);
    EXPECT_FLOAT_EQ(s->Volume(), 0);
    s->Play(); // no clip
    EXPECT_FALSE(s->IsPlaying());
    s->PlayOneShot(nullptr);
    EXPECT_EQ(s->PlayingOneShots(), 0);
    s->SetClip(Constant(1.0, { 0.5f }));
    s->Play();
    s->SetTime(NAN);
    // A time past the end is held at the clip's length of 1 s; the next frame then finds nothing
    // left and ends the clip.
    s->SetTime(5);
    EXPECT_NEAR(s->Time(), 1.0, 1e-9);
    RunFrames(1);
    EXPECT_FALSE(s->IsPlaying());
}

// Silence costs nothing in the mixer, but a silenced voice must still move
// on in time: heard again, it goes on exactly where it would have been had
// it played aloud all along (no gap, no jump back, so no click), and one that
// ended while silent is gone.
TEST(AudioMixerSilenceTest, ASilencedVoiceMovesOnAndIsHeardAgainWhereItWouldBe)
{
    enum class eSilence { SourceVolume, MasterVolume };
    enum class eVoice { Main, OneShot };
    struct Case {
        const char* what;
        eVoice voice;
        bool loop;
        int clipRate;
        eSilence silence;
        // Counted in output frames at 48000, whatever the clip's rate. The loop at 44100 is silent
        // for 1700, about 1562 clip frames, so it is heard again in its second pass. The clip at
        // 22050 lasts about 2177, so 2500 silent ones outlive it.
        int silentFrames, heardFrames;
    };
    // A 1000-frame clip; the output is mixed at 48000 in the device's pieces.
    for (const auto& c : std::initializer_list<Case> {
             { "a loop at the output's rate", eVoice::Main, true, 48000, eSilence::SourceVolume, 700, 900 },
             { "a loop resampled, silenced by the master volume", eVoice::Main, true, 44100, eSilence::MasterVolume, 1700, 600 },
             { "a clip heard again before its end", eVoice::Main, false, 48000, eSilence::SourceVolume, 500, 700 },
             { "a clip that ends while silent", eVoice::Main, false, 22050, eSilence::MasterVolume, 2500, 300 },
             { "a one-shot", eVoice::OneShot, false, 44100, eSilence::SourceVolume, 600, 600 },
         }) {
        SCOPED_TRACE(c.what);
        auto samples = std::make_shared<AudioClip::SampleData>();
        samples->channels = 2;
        samples->frequency = c.clipRate;
        for (int i = 0; i < 1000; ++i)
            for (float v : { 0.5f * std::sin(i * 0.05f), 0.4f * std::cos(i * 0.031f) })
                samples->data.push_back(v);
        // Both runs make the same calls on a fresh mixer and differ only in the volume of the
        // first stretch, so the loud run serves as the reference.
        auto mixAll = [&](bool silenced) {
            AudioMixer mixer;
            mixer.SetOutputRate(48000);
            auto id = mixer.AddSource();
            if (c.voice == eVoice::Main)
                mixer.PlayMain(id, samples, c.loop);
            else
                mixer.PlayOneShot(id, samples, 1);
            auto quiet = [&](bool on) {
                if (c.silence == eSilence::SourceVolume)
                    mixer.SetVolume(id, on ? 0 : 1);
                else
                    mixer.SetMasterVolume(on ? 0 : 1);
            };
            std::vector<float> out;
            auto mix = [&](int frames) {
                for (int done = 0; done < frames;) {
                    int piece = std::min(256, frames - done);
                    // Filled with 7, a value outside the output's range, so a mix that leaves the
                    // buffer untouched during silence is noticed.
                    std::vector<float> buffer(2 * piece, 7.0f);
                    mixer.Mix(buffer.data(), piece);
                    out.insert(out.end(), buffer.begin(), buffer.end());
                    done += piece;
                }
            };
            quiet(silenced);
            mix(c.silentFrames);
            quiet(false);
            mix(c.heardFrames);
            bool playing = c.voice == eVoice::Main ? mixer.HasMain(id) : mixer.OneShotCount(id) > 0;
            return std::pair { out, playing };
        };
        auto [heard, heardPlaying] = mixAll(false);
        auto [silenced, silencedPlaying] = mixAll(true);
        ASSERT_EQ(heard.size(), silenced.size());
        const size_t silentValues = 2 * size_t(c.silentFrames);
        EXPECT_TRUE(std::all_of(silenced.begin(), silenced.begin() + silentValues, [](float v) { return v == 0; }))
            << "silence is written as silence";
        float worst = 0;
        for (size_t i = silentValues; i < heard.size(); ++i)
            worst = std::max(worst, std::abs(heard[i] - silenced[i]));
        EXPECT_LT(worst, 1e-5f) << "heard again where it would have been";
        EXPECT_EQ(silencedPlaying, heardPlaying);
    }
}
