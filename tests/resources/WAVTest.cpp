/*
 * Builds 16-bit WAV images in memory with the testkit helpers, runs them through WAV::Parse and
 * compares the decoded fields, or the error when there is no sample data to decode.
 */
#include <gtest/gtest.h>

#include "resources/WAV.h"
#include "tests/testkit/AudioFixtures.h"

using testkit::WavImage;

TEST(WAVTest, SplitsTheChannels)
{
    // Input samples are interleaved frame by frame and decoded by dividing by 32768, so 16384
    // gives 0.5 and -8192 gives -0.25. In the three-channel row the values 1 and 2 belong to the
    // third channel and must not appear in either result.
    struct Case {
        const char* name;
        int channels;
        std::vector<int16_t> samples;
        std::vector<float> left;
        std::vector<float> right; // empty: no right channel
    };
    for (auto& c : std::initializer_list<Case> {
             { "mono", 1, { 16384, -16384, 0 }, { 0.5f, -0.5f, 0.0f }, {} },
             { "stereo", 2, { 16384, -8192, 0, 8192 }, { 0.5f, 0.0f }, { -0.25f, 0.25f } },
             { "three channels keep the first two", 3, { 16384, -8192, 1, 0, 8192, 2 }, { 0.5f, 0.0f }, { -0.25f, 0.25f } },
             { "stereo with half a frame left over", 2, { 16384, -8192, 100 }, { 0.5f }, { -0.25f } },
         }) {
        auto wav = WAV::Parse(testkit::MakeWav16(c.samples, c.channels, 16000));
        ASSERT_TRUE(wav.Ok()) << c.name << ": " << wav.Error();
        EXPECT_EQ(wav->ChannelCount, c.channels) << c.name;
        EXPECT_EQ(wav->Frequency, 16000) << c.name;
        // SampleCount counts whole frames, not values: three stereo values make one frame, and the
        // odd 100 is dropped.
        EXPECT_EQ(wav->SampleCount, static_cast<int>(c.left.size())) << c.name;
        EXPECT_EQ(wav->LeftChannel, c.left) << c.name;
        EXPECT_EQ(wav->RightChannel.has_value(), !c.right.empty()) << c.name;
        if (wav->RightChannel) {
            EXPECT_EQ(*wav->RightChannel, c.right) << c.name;
        }
    }
}

TEST(WAVTest, AnImageWithoutDataIsADecodingError)
{
    auto noData = WavImage().Fmt(1, 1, 8000, 16).Chunk("LIST", std::vector<uint8_t>(5, 'i')).Bytes();
    auto wav = WAV::Parse(noData);
    ASSERT_FALSE(wav.Ok());
    EXPECT_EQ(wav.Error(), "WAV without data chunk");
    EXPECT_FALSE(WAV::Parse({}).Ok());
}
