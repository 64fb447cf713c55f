/*
 * Turns a WAV image held in memory into interleaved float samples. Decode first calls ReadLayout,
 * which walks the chunks until both the format and the sample range are known, and rejects formats
 * that have no conversion loop. Decode relies on those checks: they keep its frame size above zero
 * and its reads inside the given bytes. No state is kept between calls.
 */
#include "engine/media/WavReader.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace engine {

namespace {
    constexpr int kFormatPcm = 1;
    constexpr int kFormatFloat = 3;
    constexpr int kFormatExtensible = 0xFFFE;

    uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
    uint32_t Le32(const uint8_t* p)
    {
        // Each byte is widened before its shift: a promoted p[3] is a signed int, and shifting
        // 0x80 or more by 24 would reach the sign bit.
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
            | (static_cast<uint32_t>(p[3]) << 24);
    }
    bool IsTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }
    // Chunk ids are four printable ASCII characters.
    bool LooksLikeChunkId(std::span<const uint8_t> bytes, uint64_t pos)
    {
        if (pos + 8 > bytes.size())
            return false;
        for (int i = 0; i < 4; ++i)
            if (bytes[pos + i] < 0x20 || bytes[pos + i] > 0x7E)
                return false;
        return true;
    }
}

Result<WavReader::Layout> WavReader::ReadLayout(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || !IsTag(bytes.data(), "RIFF") || !IsTag(bytes.data() + 8, "WAVE"))
        return Result<Layout>::Fail("not a RIFF/WAVE file");

    std::optional<Format> format;
    std::optional<std::pair<size_t, size_t>> data;
    uint64_t pos = 12;
    // Positions are 64-bit, so a chunk size near 4 GiB cannot wrap them, and each step moves at
    // least eight bytes on, so the walk ends. Until both chunks are known, a repeated one replaces
    // the earlier.
    while (pos + 8 <= bytes.size() && !(format && data)) {
        const uint8_t* head = bytes.data() + pos;
        uint64_t size = Le32(head + 4);
        uint64_t body = pos + 8;
        uint64_t available = bytes.size() - body;
        if (IsTag(head, "fmt ")) {
            if (size < 16 || available < 16)
                return Result<Layout>::Fail("WAV fmt chunk too short");
            const uint8_t* f = bytes.data() + body;
            Format fm;
            fm.formatTag = Le16(f);
            fm.channels = Le16(f + 2);
            // Clamped so that a rate above the int range stays positive and fails the range check
            // below.
            fm.frequency = static_cast<int>(std::min<uint32_t>(Le32(f + 4), 0x7FFFFFFF));
            fm.bitsPerSample = Le16(f + 14);
            if (fm.formatTag == kFormatExtensible) {
                // The real format is the first two bytes of the sub-format GUID.
                if (size < 40 || available < 40)
                    return Result<Layout>::Fail("WAV extensible fmt chunk too short");
                fm.formatTag = Le16(f + 24);
            }
            format = fm;
        } else if (IsTag(head, "data")) {
            // A declared size past the end is cut to what is there: 1000 declared with 600 left
            // gives 600.
            data = std::pair<size_t, size_t>(static_cast<size_t>(body), static_cast<size_t>(std::min(size, available)));
        }
        // Chunks are padded to an even size. Some writers leave the pad byte
        // out; when the padded position is no chunk but the unpadded one is,
        // follow the writer.
        uint64_t next = body + size + (size & 1);
        // With the body at 20 and a size of 5, the padded position is 26 and the unpadded one 25.
        if ((size & 1) && !LooksLikeChunkId(bytes, next) && LooksLikeChunkId(bytes, next - 1))
            next -= 1;
        pos = next;
    }
    if (!format)
        return Result<Layout>::Fail("WAV without fmt chunk");
    if (!data)
        return Result<Layout>::Fail("WAV without data chunk");

    const Format& f = *format;
    if (f.channels < 1 || f.channels > 8)
        return Result<Layout>::Fail("WAV channel count not supported: " + std::to_string(f.channels));
    if (f.frequency < 1 || f.frequency > 384000)
        return Result<Layout>::Fail("WAV sample rate not supported: " + std::to_string(f.frequency));
    // Decode has a loop for exactly these widths; being whole bytes, they also keep its frame size
    // from being zero.
    bool pcm = f.formatTag == kFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 || f.bitsPerSample == 32);
    bool flt = f.formatTag == kFormatFloat && (f.bitsPerSample == 32 || f.bitsPerSample == 64);
    if (!pcm && !flt)
        return Result<Layout>::Fail("WAV sample format not supported: tag " + std::to_string(f.formatTag) + ", "
            + std::to_string(f.bitsPerSample) + " bits");
    Layout layout;
    layout.format = f;
    layout.dataOffset = data->first;
    layout.dataSize = data->second;
    return layout;
}

Result<PcmBuffer> WavReader::Decode(std::span<const uint8_t> bytes)
{
    auto layout = ReadLayout(bytes);
    if (!layout)
        return Result<PcmBuffer>::Fail(layout.Error());
    const Format& f = layout->format;
    const size_t width = static_cast<size_t>(f.bitsPerSample / 8);
    const size_t frameBytes = width * static_cast<size_t>(f.channels);
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames.
    const size_t frames = layout->dataSize / frameBytes;
    // Checked before the buffer is allocated, and counted over all channels rather than per frame.
    if (static_cast<int64_t>(frames) * f.channels > kMaxDecodedSamples)
        return Result<PcmBuffer>::Fail("WAV too long");

    PcmBuffer out;
    out.channels = f.channels;
    out.frequency = f.frequency;
    const size_t count = frames * static_cast<size_t>(f.channels);
    out.samples.resize(count);
    const uint8_t* p = bytes.data() + layout->dataOffset;
    float* dst = out.samples.data();
    // One loop per sample format, so the format is not re-decided per sample.
    auto convert = [&](auto read) {
        for (size_t i = 0; i < count; ++i, p += width)
            dst[i] = read(p);
    };
    if (f.formatTag == kFormatPcm) {
        switch (f.bitsPerSample) {
        // Eight-bit samples are unsigned with silence at 128: 0 gives -1, 255 gives 127 / 128.
        case 8: convert([](const uint8_t* q) { return (static_cast<int>(q[0]) - 128) / 128.0f; }); break;
        case 16: convert([](const uint8_t* q) { return static_cast<int16_t>(Le16(q)) * (1.0f / 32768.0f); }); break;
        case 24:
            convert([](const uint8_t* q) {
                // The three bytes go into the top of the word, so the shift back copies the sign
                // down: FF FF FF becomes 0xFFFFFF00, then -1.
                int32_t v = static_cast<int32_t>((static_cast<uint32_t>(q[0]) << 8) | (static_cast<uint32_t>(q[1]) << 16) | (static_cast<uint32_t>(q[2]) << 24)) >> 8;
                return static_cast<float>(v / 8388608.0);
            });
            break;
        // Divided as double, so the value is rounded only once, on the way to float.
        default: convert([](const uint8_t* q) { return static_cast<float>(static_cast<int32_t>(Le32(q)) / 2147483648.0); }); break;
        }
    } else {
        // A non-number would poison every sum it enters in the mixer.
        auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
        if (f.bitsPerSample == 32)
            convert([&](const uint8_t* q) {
                // Built from bytes, then copied bit for bit, so the data's alignment does not
                // matter. Finite values beyond 1 pass through unclamped.
                uint32_t bits = Le32(q);
                float v;
                std::memcpy(&v, &bits, sizeof v);
                return finite(v);
            });
        else
            convert([&](const uint8_t* q) {
                uint64_t bits = static_cast<uint64_t>(Le32(q)) | (static_cast<uint64_t>(Le32(q + 4)) << 32);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                return finite(static_cast<float>(d));
            });
    }
    return out;
}

} // namespace engine
