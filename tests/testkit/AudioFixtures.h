#pragma once
// Test audio made on the fly: PCM written here, WAV images with any chunk
// layout, and MP3 encoded by the lame program (tests skip when it is absent).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/testkit/TestApp.h"

namespace testkit {

// Interleaved 16-bit sine tones, one frequency per channel (0 Hz = silence).
inline std::vector<int16_t> SineTones(int frames, int rate, const std::vector<double>& hzPerChannel, double amplitude = 0.5)
{
    const int channels = static_cast<int>(hzPerChannel.size());
    std::vector<int16_t> out(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            double v = hzPerChannel[c] > 0 ? amplitude * std::sin(2 * M_PI * hzPerChannel[c] * f / rate) : 0.0;
            out[static_cast<size_t>(f) * channels + c] = static_cast<int16_t>(std::lround(v * 32767));
        }
    return out;
}

inline void PutLe16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLe32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}

// A RIFF/WAVE image assembled chunk by chunk, so a test can add odd-sized
// and unknown chunks, leave out pad bytes or the data chunk, or lie about sizes.
class WavImage {
public:
    WavImage& Fmt(int formatTag, int channels, int rate, int bits)
    {
        std::vector<uint8_t> body;
        int block = channels * bits / 8;
        PutLe16(body, static_cast<uint32_t>(formatTag));
        PutLe16(body, static_cast<uint32_t>(channels));
        PutLe32(body, static_cast<uint32_t>(rate));
        PutLe32(body, static_cast<uint32_t>(rate * block));
        PutLe16(body, static_cast<uint32_t>(block));
        PutLe16(body, static_cast<uint32_t>(bits));
        return Chunk("fmt ", body);
    }
    // WAVE_FORMAT_EXTENSIBLE with `subFormat` (1 PCM, 3 float) in its GUID.
    WavImage& FmtExtensible(int subFormat, int channels, int rate, int bits)
    {
        std::vector<uint8_t> body;
        int block = channels * bits / 8;
        PutLe16(body, 0xFFFE);
        PutLe16(body, static_cast<uint32_t>(channels));
        PutLe32(body, static_cast<uint32_t>(rate));
        PutLe32(body, static_cast<uint32_t>(rate * block));
        PutLe16(body, static_cast<uint32_t>(block));
        PutLe16(body, static_cast<uint32_t>(bits));
        PutLe16(body, 22);
        PutLe16(body, static_cast<uint32_t>(bits));
        PutLe32(body, 0);
        PutLe16(body, static_cast<uint32_t>(subFormat));
        static const uint8_t rest[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 };
        body.insert(body.end(), rest, rest + 14);
        return Chunk("fmt ", body);
    }
    WavImage& Data16(const std::vector<int16_t>& samples)
    {
        std::vector<uint8_t> body;
        for (int16_t s : samples)
            PutLe16(body, static_cast<uint16_t>(s));
        return Chunk("data", body);
    }
    // A chunk; odd sizes get their pad byte unless `pad` is false.
    // `declaredSize` overrides the size field (to fake a truncated file).
    WavImage& Chunk(const char* tag, const std::vector<uint8_t>& body, bool pad = true, std::optional<uint32_t> declaredSize = {})
    {
        PutTag(mBody, tag);
        PutLe32(mBody, declaredSize.value_or(static_cast<uint32_t>(body.size())));
        mBody.insert(mBody.end(), body.begin(), body.end());
        if (pad && (body.size() & 1))
            mBody.push_back(0);
        return *this;
    }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        PutTag(out, "RIFF");
        PutLe32(out, static_cast<uint32_t>(4 + mBody.size()));
        PutTag(out, "WAVE");
        out.insert(out.end(), mBody.begin(), mBody.end());
        return out;
    }

private:
    std::vector<uint8_t> mBody;
};

inline std::vector<uint8_t> MakeWav16(const std::vector<int16_t>& samples, int channels, int rate)
{
    return WavImage().Fmt(1, channels, rate, 16).Data16(samples).Bytes();
}

inline bool HaveLame() { return std::system("lame --version > /dev/null 2>&1") == 0; }

// Encodes with lame; `options` are extra lame flags (e.g. "-m s -b 128").
inline std::optional<std::vector<uint8_t>> EncodeMp3(const std::vector<int16_t>& samples, int channels, int rate,
    const std::string& options = "-b 128")
{
    TempDir dir;
    auto wav = MakeWav16(samples, channels, rate);
    {
        std::ofstream out(dir.File("in.wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    std::string cmd = "lame --quiet " + options + " '" + dir.File("in.wav") + "' '" + dir.File("out.mp3") + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(dir.File("out.mp3"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool HaveSox() { return std::system("sox --version > /dev/null 2>&1") == 0; }

// Encodes to Ogg Vorbis with sox.
inline std::optional<std::vector<uint8_t>> EncodeOgg(const std::vector<int16_t>& samples, int channels, int rate)
{
    TempDir dir;
    auto wav = MakeWav16(samples, channels, rate);
    {
        std::ofstream out(dir.File("in.wav"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    std::string cmd = "sox '" + dir.File("in.wav") + "' '" + dir.File("out.ogg") + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(dir.File("out.ogg"), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testkit
