/*
 * Checks creating an audio clip and copying samples in and out. Offsets and lengths count samples
 * per channel, while the buffers hold interleaved floats.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/media/AudioClip.h"

using engine::AudioClip;

TEST(AudioClipTest, CreatesSetsAndReadsSamples)
{
    EXPECT_EQ(AudioClip::Create("bad", 10, 0, 8000), nullptr);
    EXPECT_EQ(AudioClip::Create("bad", -1, 1, 8000), nullptr);
    EXPECT_EQ(AudioClip::Create("bad", 10, 1, 0), nullptr);
    auto clip = AudioClip::Create("tmpSound", 4, 2, 8000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Samples(), 4);
    // 4 samples at 8000 per second last 0.0005 s; the channel count does not matter.
    EXPECT_DOUBLE_EQ(clip->Length(), 0.0005);
    std::vector<float> in = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }; // two samples too many
    EXPECT_TRUE(clip->SetData(in, 0));
    EXPECT_FALSE(clip->SetData(in, 5));
    std::vector<float> out(4);
    EXPECT_TRUE(clip->GetData(out, 2));
    // Offset 2 in a two-channel clip skips 4 floats, so reading starts at 5.
    EXPECT_EQ(out, (std::vector<float> { 5, 6, 7, 8 }));
    std::vector<float> tail(4);
    EXPECT_TRUE(clip->GetData(tail, 3));
    // Only 7 and 8 are left from offset 3; the rest is filled with silence.
    EXPECT_EQ(tail, (std::vector<float> { 7, 8, 0, 0 }));
    // A voice keeps the samples it started with when the clip is rewritten.
    auto before = clip->Snapshot();
    clip->SetData(std::vector<float>(8, 0.0f), 0);
    EXPECT_EQ(before->data[0], 1);
    EXPECT_EQ(clip->Snapshot()->data[0], 0);
}
