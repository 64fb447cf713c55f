/*
 * Encodes sine tones with the lame tool at run time and checks what Mp3Decoder makes of them:
 * format, exact length, channel separation and the error text for damaged input. The fixture skips
 * each test when lame is missing, so the bodies may count on the encoder. Decode returns a result
 * that holds either the samples or a reason, which is why Ok is checked before either is relied
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/media/Mp3Decoder.h"
#include "tests/testkit/AudioFixtures.h"

using engine::Mp3Decoder;

namespace {

double Rms(const std::vector<int16_t>& s, int channels, int channel)
{
    double sum = 0;
    size_t n = 0;
    // Samples are interleaved, so the walk starts at the channel and steps over the others;
    // dividing by 32768 puts full scale at 1. No samples give 0.
    for (size_t i = static_cast<size_t>(channel); i < s.size(); i += static_cast<size_t>(channels), ++n)
        sum += (s[i] / 32768.0) * (s[i] / 32768.0);
    return n ? std::sqrt(sum / n) : 0;
}

class Mp3DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testkit::HaveLame())
            GTEST_SKIP() << "lame is not installed";
    }
};

} // namespace

TEST_F(Mp3DecoderTest, DecodesToTheEncodedLengthAndFormat)
{
    struct Case {
        int rate;
        std::vector<double> tones;
        int frames;
    };
    // None of these lengths fills a whole number of MP3 frames, which hold 1152 samples, or 576 at
    // 22050 Hz: 44100 / 1152 is about 38.3. A decoder that kept the padding would report more.
    for (auto c : std::initializer_list<Case> { { 44100, { 440 }, 44100 }, { 44100, { 440, 0 }, 22050 }, { 22050, { 300 }, 11025 }, { 48000, { 500, 700 }, 4000 } }) {
        int channels = static_cast<int>(c.tones.size());
        auto mp3 = testkit::EncodeMp3(testkit::SineTones(c.frames, c.rate, c.tones), channels, c.rate, "-m " + std::string(channels == 1 ? "m" : "s") + " -b 128");
        ASSERT_TRUE(mp3.has_value());
        auto pcm = Mp3Decoder::Decode(*mp3);
        ASSERT_TRUE(pcm.Ok()) << pcm.Error();
        EXPECT_EQ(pcm->channels, channels) << c.rate;
        EXPECT_EQ(pcm->frequency, c.rate);
        // The Info tag's delay and padding are removed: the length is exact.
        EXPECT_EQ(pcm->Frames(), c.frames) << c.rate << " Hz, " << channels << " channels";
    }
}

TEST_F(Mp3DecoderTest, SkipsALeadingId3Tag)
{
    auto mp3 = testkit::EncodeMp3(testkit::SineTones(8000, 16000, { 440 }), 1, 16000);
    ASSERT_TRUE(mp3.has_value());
    // An ID3v2.3 tag of 20 bytes of padding, as tagging tools write.
    std::vector<uint8_t> tagged = { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20 };
    // The size in a tag's header leaves out the header's own 10 bytes: 10 + 20 = 30.
    tagged.resize(30, 0);
    tagged.insert(tagged.end(), mp3->begin(), mp3->end());
    auto pcm = Mp3Decoder::Decode(tagged);
    ASSERT_TRUE(pcm.Ok()) << pcm.Error();
    EXPECT_EQ(pcm->Frames(), 8000);
}

TEST_F(Mp3DecoderTest, KeepsTheChannelsApart)
{
    const int rate = 44100;
    auto mp3 = testkit::EncodeMp3(testkit::SineTones(rate / 2, rate, { 440, 0 }), 2, rate, "-m s -b 192");
    ASSERT_TRUE(mp3.has_value());
    auto pcm = Mp3Decoder::Decode(*mp3);
    ASSERT_TRUE(pcm.Ok()) << pcm.Error();
    // A sine with a peak of 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The right channel was
    // encoded silent, so what shows up there has leaked from the left.
    EXPECT_NEAR(Rms(pcm->samples, 2, 0), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_LT(Rms(pcm->samples, 2, 1), 0.01);
}

TEST_F(Mp3DecoderTest, DamagedStreamsFailWithAReason)
{
    const int rate = 44100;
    auto mp3 = testkit::EncodeMp3(testkit::SineTones(rate, rate, { 440 }), 1, rate);
    ASSERT_TRUE(mp3.has_value());
    // A fixed seed gives the same noise in each run.
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(8192);
    for (auto& b : noise)
        b = static_cast<uint8_t>(rng());
    noise[0] = 0x12; // never a frame sync by chance
    std::vector<uint8_t> id3Only = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10 };
    id3Only.resize(20, 0);
    std::vector<uint8_t> headerThenNoise = { 0xFF, 0xFB, 0x90, 0x64 };
    headerThenNoise.resize(600, 0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<Case> cases = {
        { "empty", {}, "not an MP3 stream" },
        { "random bytes", noise, "not an MP3 stream" },
        { "cut in half", std::vector<uint8_t>(mp3->begin(), mp3->begin() + static_cast<long>(mp3->size() / 2)), "truncated" },
        { "cut to its first bytes", std::vector<uint8_t>(mp3->begin(), mp3->begin() + 100), "MP3 decode failed" },
        { "an ID3 tag and nothing else", id3Only, "MP3 decode failed" },
        { "one frame header and zeros", headerThenNoise, "MP3 decode failed" },
    };
    for (auto& c : cases) {
        auto pcm = Mp3Decoder::Decode(c.bytes);
        ASSERT_FALSE(pcm.Ok()) << c.name << " decoded " << pcm->samples.size() << " samples";
        // Looks for a part of the message, so more detail around it does not fail the test.
        EXPECT_NE(pcm.Error().find(c.error), std::string::npos) << c.name << ": " << pcm.Error();
    }
}
