/*
 * Builds WAV files in memory, chunk by chunk, and checks what WavReader makes of them. Each table
 * row holds the bytes of one file and the outcome expected: a frame count, a piece of the error
 * text or the decoded samples. Decode returns a result that is either the sound or an error, so
 * the tests check Ok() before they reach into it. Samples come out as floats scaled by the full
 * range of their width, which is why 16384 in 16 bits is expected as 0.5. The last test also
 * checks the raw layout that ReadLayout reports.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/media/WavReader.h"
#include "tests/testkit/AudioFixtures.h"

using engine::WavReader;
using testkit::WavImage;

namespace {

// Writes each value low byte first. The cast to unsigned keeps the bit pattern, so -16384 is
// 0xC000 and becomes the bytes 00 C0.
std::vector<uint8_t> Le16Bytes(std::initializer_list<int16_t> values)
{
    std::vector<uint8_t> b;
    for (int16_t v : values)
        testkit::PutLe16(b, static_cast<uint16_t>(v));
    return b;
}

} // namespace

// Chunk layouts that real writers produce (and some broken ones): the parser
// must find the samples, or fail with a reason, never read past the bytes.
TEST(WavReaderTest, FindsTheDataChunkInEveryLayout)
{
    // Divided by 32768 these are 0.5, -0.5 and 0.25. The first two are compared by value below,
    // the third only counts.
    const auto samples = Le16Bytes({ 16384, -16384, 8192 });
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t frames;
    };
    // Chunk's third argument says whether an odd body gets its pad byte, and the fourth replaces
    // the size written in the header. A declared size of 100000 over 6 real bytes must be clipped
    // to those 6, giving 3 samples. Five bytes hold two whole samples, and the odd byte is
    // dropped. An empty data chunk is a valid sound with no frames.
    std::vector<Case> cases = {
        { "canonical", WavImage().Fmt(1, 1, 8000, 16).Chunk("data", samples).Bytes(), 3 },
        { "LIST chunk before data", WavImage().Fmt(1, 1, 8000, 16).Chunk("LIST", std::vector<uint8_t>(26, 'x')).Chunk("data", samples).Bytes(), 3 },
        { "odd chunk with pad byte", WavImage().Fmt(1, 1, 8000, 16).Chunk("junk", std::vector<uint8_t>(5, 1)).Chunk("data", samples).Bytes(), 3 },
        { "odd chunk without pad byte", WavImage().Fmt(1, 1, 8000, 16).Chunk("junk", std::vector<uint8_t>(5, 1), false).Chunk("data", samples).Bytes(), 3 },
        { "several extra chunks", WavImage().Chunk("bext", std::vector<uint8_t>(3, 0)).Fmt(1, 1, 8000, 16).Chunk("fact", std::vector<uint8_t>(4, 0)).Chunk("cue ", std::vector<uint8_t>(7, 0)).Chunk("data", samples).Bytes(), 3 },
        { "data before fmt", WavImage().Chunk("data", samples).Fmt(1, 1, 8000, 16).Bytes(), 3 },
        { "chunks after data", WavImage().Fmt(1, 1, 8000, 16).Chunk("data", samples).Chunk("LIST", std::vector<uint8_t>(9, 0)).Bytes(), 3 },
        { "data size larger than file (truncated)", WavImage().Fmt(1, 1, 8000, 16).Chunk("data", samples, true, 100000).Bytes(), 3 },
        { "data cut mid-sample", WavImage().Fmt(1, 1, 8000, 16).Chunk("data", std::vector<uint8_t>(samples.begin(), samples.end() - 1)).Bytes(), 2 },
        { "streaming size 0xFFFFFFFF", WavImage().Fmt(1, 1, 8000, 16).Chunk("data", samples, true, 0xFFFFFFFFu).Bytes(), 3 },
        { "empty data", WavImage().Fmt(1, 1, 8000, 16).Chunk("data", {}).Bytes(), 0 },
    };
    for (auto& c : cases) {
        auto pcm = WavReader::Decode(c.bytes);
        ASSERT_TRUE(pcm.Ok()) << c.name << ": " << pcm.Error();
        EXPECT_EQ(pcm->channels, 1) << c.name;
        EXPECT_EQ(pcm->frequency, 8000) << c.name;
        ASSERT_EQ(pcm->samples.size(), c.frames) << c.name;
        // Leaves out the empty case, which has no samples to index.
        if (c.frames >= 2) {
            EXPECT_FLOAT_EQ(pcm->samples[0], 0.5f) << c.name;
            EXPECT_FLOAT_EQ(pcm->samples[1], -0.5f) << c.name;
        }
    }
}

TEST(WavReaderTest, RejectsFilesItCannotRead)
{
    const auto samples = Le16Bytes({ 1, 2 });
    // Laid out as 12 bytes of RIFF header, 24 of fmt chunk, 8 of data header and 4 of samples, 48
    // in all. The cuts below are measured against this.
    auto canonical = WavImage().Fmt(1, 1, 8000, 16).Chunk("data", samples).Bytes();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // Only a part of the message has to match, so the text around it may change freely.
        const char* error;
    };
    // Cutting at 30 leaves 10 of the 16 fmt bytes, and cutting at 40 leaves half of the data
    // header, which then doesn't count as a chunk. In the last row the junk body starts at 44;
    // adding 0xFFFFFFF0 in 32 bits would wrap round to 28, back inside the file, so the skip has
    // to end past the bytes instead.
    std::vector<Case> cases = {
        { "empty", {}, "not a RIFF/WAVE file" },
        { "header only", std::vector<uint8_t>(canonical.begin(), canonical.begin() + 12), "WAV without fmt chunk" },
        { "no data chunk", WavImage().Fmt(1, 1, 8000, 16).Chunk("LIST", std::vector<uint8_t>(4, 0)).Bytes(), "WAV without data chunk" },
        { "cut inside fmt", std::vector<uint8_t>(canonical.begin(), canonical.begin() + 30), "fmt chunk too short" },
        { "cut inside data header", std::vector<uint8_t>(canonical.begin(), canonical.begin() + 40), "WAV without data chunk" },
        { "not RIFF", std::vector<uint8_t>(64, 'A'), "not a RIFF/WAVE file" },
        { "zero channels", WavImage().Fmt(1, 0, 8000, 16).Chunk("data", samples).Bytes(), "channel count" },
        { "zero rate", WavImage().Fmt(1, 1, 0, 16).Chunk("data", samples).Bytes(), "sample rate" },
        { "12-bit", WavImage().Fmt(1, 1, 8000, 12).Chunk("data", samples).Bytes(), "sample format" },
        { "ADPCM", WavImage().Fmt(2, 1, 8000, 4).Chunk("data", samples).Bytes(), "sample format" },
        { "huge chunk size skips past the end", WavImage().Fmt(1, 1, 8000, 16).Chunk("junk", std::vector<uint8_t>(4, 0), true, 0xFFFFFFF0u).Chunk("data", samples).Bytes(), "WAV without data chunk" },
    };
    for (auto& c : cases) {
        auto pcm = WavReader::Decode(c.bytes);
        ASSERT_FALSE(pcm.Ok()) << c.name;
        EXPECT_NE(pcm.Error().find(c.error), std::string::npos) << c.name << ": " << pcm.Error();
    }
}

TEST(WavReaderTest, ConvertsEverySampleWidthToFloat)
{
    // Copies the bits of each float instead of converting its value: 0.5f is 0x3F000000 and is
    // stored as 00 00 00 3F.
    auto floatBytes = [](std::initializer_list<float> values) {
        std::vector<uint8_t> b;
        for (float v : values) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            testkit::PutLe32(b, bits);
        }
        return b;
    };
    // Writes the low half before the high half, which makes eight little-endian bytes. 0.125 is
    // 0x3FC0000000000000, so four zero bytes come first, then 00 00 C0 3F.
    auto doubleBytes = [](std::initializer_list<double> values) {
        std::vector<uint8_t> b;
        for (double v : values) {
            uint64_t bits;
            std::memcpy(&bits, &v, 8);
            testkit::PutLe32(b, static_cast<uint32_t>(bits));
            testkit::PutLe32(b, static_cast<uint32_t>(bits >> 32));
        }
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<float> expected;
    };
    // Fmt's first argument tells integers (1) from floats (3), which matters at 32 bits where the
    // width alone can't. 8-bit samples are centred on 128: 192 gives 64 / 128 = 0.5 and 255 gives
    // 127 / 128. In 24 bits the bytes 00 00 80 are the lowest value, -8388608, and give exactly
    // -1, while FF FF FF is -1 and gives -1 / 8388608.
    std::vector<Case> cases = {
        { "8-bit unsigned", WavImage().Fmt(1, 1, 8000, 8).Chunk("data", { 128, 0, 192, 255 }).Bytes(), { 0.0f, -1.0f, 0.5f, 127 / 128.0f } },
        { "16-bit", WavImage().Fmt(1, 1, 8000, 16).Chunk("data", Le16Bytes({ 0, -32768, 16384 })).Bytes(), { 0.0f, -1.0f, 0.5f } },
        { "24-bit", WavImage().Fmt(1, 1, 8000, 24).Chunk("data", { 0x00, 0x00, 0x40, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF }).Bytes(), { 0.5f, -1.0f, -1 / 8388608.0f } },
        { "32-bit integer", WavImage().Fmt(1, 1, 8000, 32).Chunk("data", { 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80 }).Bytes(), { 0.5f, -1.0f } },
        { "32-bit float", WavImage().Fmt(3, 1, 8000, 32).Chunk("data", floatBytes({ 0.25f, -0.75f })).Bytes(), { 0.25f, -0.75f } },
        { "64-bit float", WavImage().Fmt(3, 1, 8000, 64).Chunk("data", doubleBytes({ 0.125, -0.5 })).Bytes(), { 0.125f, -0.5f } },
        { "float NaN and infinity become silence", WavImage().Fmt(3, 1, 8000, 32).Chunk("data", floatBytes({ NAN, INFINITY, 0.5f })).Bytes(), { 0.0f, 0.0f, 0.5f } },
        { "extensible 16-bit", WavImage().FmtExtensible(1, 1, 8000, 16).Chunk("data", Le16Bytes({ 16384 })).Bytes(), { 0.5f } },
        { "extensible float", WavImage().FmtExtensible(3, 1, 8000, 32).Chunk("data", floatBytes({ -0.25f })).Bytes(), { -0.25f } },
    };
    for (auto& c : cases) {
        auto pcm = WavReader::Decode(c.bytes);
        ASSERT_TRUE(pcm.Ok()) << c.name << ": " << pcm.Error();
        // Must stop the test on a mismatch, because the loop indexes both lists by the expected
        // size.
        ASSERT_EQ(pcm->samples.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(pcm->samples[i], c.expected[i]) << c.name << " sample " << i;
    }
}

TEST(WavReaderTest, KeepsStereoInterleavedAndDropsAPartialFrame)
{
    // Three full stereo frames and half of a fourth.
    auto bytes = WavImage().Fmt(1, 2, 22050, 16).Chunk("data", Le16Bytes({ 100, -100, 200, -200, 300, -300, 400 })).Bytes();
    // Seven 16-bit values are 14 bytes and a stereo frame takes 4, so 3 frames fit and 2 bytes are
    // left over.
    auto pcm = WavReader::Decode(bytes);
    ASSERT_TRUE(pcm.Ok()) << pcm.Error();
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->frequency, 22050);
    ASSERT_EQ(pcm->Frames(), 3);
    // Index 4 is the first channel of frame 2 (2 * 2 + 0), and index 5 is the second channel.
    EXPECT_FLOAT_EQ(pcm->samples[4], 300 / 32768.0f);
    EXPECT_FLOAT_EQ(pcm->samples[5], -300 / 32768.0f);
    auto layout = WavReader::ReadLayout(bytes);
    ASSERT_TRUE(layout.Ok());
    // 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data header come before the samples.
    EXPECT_EQ(layout->dataOffset, 44u);
    // The layout gives the size as stored, with the half frame still in it; only Decode cuts it
    // down to whole frames.
    EXPECT_EQ(layout->dataSize, 14u);
}
