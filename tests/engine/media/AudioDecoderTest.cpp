/*
 * Checks that audio bytes are recognised by their content and decoded into a named clip, and that
 * unusable bytes give an error. Test sounds are generated on the spot, the compressed ones by
 * external encoders where these are installed.
 */
#include <gtest/gtest.h>

#include "engine/media/AudioDecoder.h"
#include "tests/testkit/AudioFixtures.h"

using engine::AudioDecoder;
using engine::eAudioFormat;

TEST(AudioDecoderTest, SniffsTheFormatFromTheBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        eAudioFormat format;
    };
    // The container name alone is not enough: RIFF with the type "AVI " must come out as Unknown,
    // and so must empty input.
    std::vector<Case> cases = {
        { testkit::MakeWav16({ 1, 2 }, 1, 8000), eAudioFormat::Wav },
        { { 'O', 'g', 'g', 'S', 0 }, eAudioFormat::Ogg },
        { { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0 }, eAudioFormat::Mp3 },
        { { 0xFF, 0xFB, 0x90, 0x64 }, eAudioFormat::Mp3 },
        { { 0xFF, 0xFF, 0xFF, 0xFF }, eAudioFormat::Unknown }, // bad bitrate and rate
        { { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ' }, eAudioFormat::Unknown },
        { {}, eAudioFormat::Unknown },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(AudioDecoder::Sniff(cases[i].bytes), cases[i].format) << "case " << i;
}

TEST(AudioDecoderTest, DecodesEachFormatIntoANamedClip)
{
    const int rate = 22050;
    // rate / 2 sample frames last half a second. The two frequencies fill the two channels.
    auto tone = testkit::SineTones(rate / 2, rate, { 440, 660 });
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> bytes;
    };
    std::vector<Case> cases = { { "wav", testkit::MakeWav16(tone, 2, rate) } };
    // Without the encoder the format is left out, so on a bare machine only WAV is tested.
    if (testkit::HaveLame())
        cases.push_back({ "mp3", testkit::EncodeMp3(tone, 2, rate, "-m s") });
    if (testkit::HaveSox())
        cases.push_back({ "ogg", testkit::EncodeOgg(tone, 2, rate) });
    for (auto& c : cases) {
        // An encoder that is present but produces nothing is a failure, not a skip.
        ASSERT_TRUE(c.bytes.has_value()) << c.name;
        auto clip = AudioDecoder::Decode(*c.bytes, c.name);
        ASSERT_TRUE(clip.Ok()) << c.name << ": " << clip.Error();
        EXPECT_EQ((*clip)->Name(), c.name);
        EXPECT_EQ((*clip)->Channels(), 2) << c.name;
        EXPECT_EQ((*clip)->Frequency(), rate) << c.name;
        // 0.001 s is about 22 samples at this rate, so padding left over from an MP3 encoder would
        // fail the check.
        EXPECT_NEAR((*clip)->Length(), 0.5, 0.001) << c.name;
    }
}

TEST(AudioDecoderTest, FailsOnUnknownAndMislabelledBytes)
{
    auto wav = testkit::MakeWav16({ 1, 2, 3 }, 1, 8000);
    EXPECT_EQ(AudioDecoder::Decode(std::vector<uint8_t>(32, 7), "x").Error(), "unknown audio format");
    // A format given by the caller is binding: valid WAV bytes are not sniffed again after failing
    // as Ogg.
    EXPECT_FALSE(AudioDecoder::Decode(wav, "x", eAudioFormat::Ogg).Ok());
    EXPECT_FALSE(AudioDecoder::Decode(wav, "x", eAudioFormat::Mp3).Ok());
    std::vector<uint8_t> oggHeaderOnly = { 'O', 'g', 'g', 'S', 0, 2, 0, 0 };
    // The signature is enough to be recognised as Ogg but not to be decoded, so the error must
    // come from the decoding itself.
    EXPECT_FALSE(AudioDecoder::Decode(oggHeaderOnly, "x").Ok());
}
