/*
 * Checks the path from MP3 bytes to a playable clip: decoded samples are written as a WAV image,
 * parsed back, and the left channel becomes a mono clip. The WAV step is tested alone from
 * hand-made samples, while the MP3 tests need an encoder to make their input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "resources/Mp3DecodeHelper.h"
#include "tests/testkit/AudioFixtures.h"

namespace {

// Sums in double to keep precision over many samples, and returns 0 for an empty list instead of
// dividing by zero.
double Rms(const std::vector<float>& s)
{
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

class Mp3DecodeHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testkit::HaveLame())
            GTEST_SKIP() << "lame is not installed";
    }
};

} // namespace

TEST(Mp3DecodeHelperWavImageTest, WritesACanonicalImageThatReadsBack)
{
    engine::Pcm16Buffer pcm;
    pcm.channels = 2;
    pcm.frequency = 32000;
    // Samples alternate left and right, so the left channel is 100, 32767 and the right one -100,
    // -32768. Four samples of two bytes give the 8 bytes after the 44-byte header.
    pcm.samples = { 100, -100, 32767, -32768 };
    auto image = Mp3DecodeHelper::ToWavImage(pcm);
    ASSERT_EQ(image.size(), 44u + 8u);
    EXPECT_EQ(image[22], 2); // channel count where simple readers expect it
    EXPECT_EQ(image[24] | (image[25] << 8) | (image[26] << 16), 32000);
    auto wav = WAV::Parse(image);
    ASSERT_TRUE(wav.Ok()) << wav.Error();
    EXPECT_EQ(wav->SampleCount, 2);
    EXPECT_FLOAT_EQ(wav->LeftChannel[1], 32767 / 32768.0f);
    EXPECT_FLOAT_EQ((*wav->RightChannel)[1], -1.0f);
}

TEST_F(Mp3DecodeHelperTest, AStereoMp3BecomesItsLeftChannelAtFullLength)
{
    const int rate = 44100, frames = 66150; // 1.5 s
    // Tone on the left, silence on the right: a mix-down would halve the level.
    auto mp3 = testkit::EncodeMp3(testkit::SineTones(frames, rate, { 440, 0 }), 2, rate, "-m s -b 192");
    ASSERT_TRUE(mp3.has_value());

    auto wav = Mp3DecodeHelper::FromMp3ToWAV(*mp3);
    ASSERT_TRUE(wav.Ok()) << wav.Error();
    EXPECT_EQ(wav->ChannelCount, 2);
    EXPECT_EQ(wav->SampleCount, frames);
    ASSERT_TRUE(wav->RightChannel.has_value());
    EXPECT_LT(Rms(*wav->RightChannel), 0.01);

    auto clip = Mp3DecodeHelper::FromMp3Data(*mp3);
    ASSERT_TRUE(clip.Ok()) << clip.Error();
    EXPECT_EQ((*clip)->Name(), "testSound");
    EXPECT_EQ((*clip)->Channels(), 1);
    EXPECT_EQ((*clip)->Frequency(), rate);
    EXPECT_EQ((*clip)->Samples(), frames);
    EXPECT_DOUBLE_EQ((*clip)->Length(), 1.5);
    std::vector<float> samples(frames);
    (*clip)->GetData(samples, 0);
    // A sine of amplitude 0.5 has a level of about 0.354. Mixing in the silent right channel would
    // give about 0.177, far outside the tolerance.
    EXPECT_NEAR(Rms(samples), 0.5 / std::sqrt(2.0), 0.02);
}

TEST_F(Mp3DecodeHelperTest, BadBytesFail)
{
    // No bytes, bytes without an MP3 frame start (which begins with 0xFF), and a well-formed WAV
    // that is not an MP3.
    for (auto& bytes : { std::vector<uint8_t> {}, std::vector<uint8_t>(500, 0x55), testkit::MakeWav16({ 1, 2 }, 1, 8000) }) {
        EXPECT_FALSE(Mp3DecodeHelper::FromMp3ToWAV(bytes).Ok());
        EXPECT_FALSE(Mp3DecodeHelper::FromMp3Data(bytes).Ok());
    }
}
