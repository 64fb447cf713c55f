/*
 * Turns Ogg Vorbis bytes held in memory into interleaved float samples. Decode hands libvorbisfile
 * a set of callbacks over the caller's span, then reads blocks until the end, checking format and
 * total length before each block is appended. The span must stay valid during the call.
 */
#include "engine/media/OggDecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {
    struct MemoryStream {
        std::span<const uint8_t> bytes;
        size_t pos = 0;
    };

    // Counts in whole items, as fread does: with size 4, nmemb 10 and 10 bytes left, it copies 8
    // bytes and returns 2.
    size_t ReadFn(void* ptr, size_t size, size_t nmemb, void* source)
    {
        auto* s = static_cast<MemoryStream*>(source);
        if (size == 0)
            return 0;
        size_t n = std::min(size * nmemb, s->bytes.size() - s->pos) / size;
        std::memcpy(ptr, s->bytes.data() + s->pos, n * size);
        s->pos += n * size;
        return n;
    }

    // Returns 0 on success, not the new position; the library asks TellFn for that.
    int SeekFn(void* source, ogg_int64_t offset, int whence)
    {
        auto* s = static_cast<MemoryStream*>(source);
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(s->pos) : static_cast<int64_t>(s->bytes.size());
        int64_t target = base + offset;
        if (target < 0 || target > static_cast<int64_t>(s->bytes.size()))
            return -1;
        s->pos = static_cast<size_t>(target);
        return 0;
    }

    long TellFn(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->pos); }
}

Result<PcmBuffer> OggDecoder::Decode(std::span<const uint8_t> bytes)
{
    using R = Result<PcmBuffer>;
    MemoryStream stream { bytes, 0 };
    OggVorbis_File vf;
    // The close callback is null because the bytes belong to the caller.
    ov_callbacks callbacks { ReadFn, SeekFn, nullptr, TellFn };
    if (ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks) != 0)
        return R::Fail("OGG decode failed: not an Ogg Vorbis stream");
    // Declared only after a successful open, as a failed one leaves nothing to clear. It is
    // destroyed before vf and stream, which ov_clear may still need.
    struct Closer {
        OggVorbis_File* vf;
        ~Closer() { ov_clear(vf); }
    } closer { &vf };

    vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate <= 0)
        return R::Fail("OGG decode failed: unsupported stream format");
    PcmBuffer out;
    out.channels = info->channels;
    out.frequency = static_cast<int>(info->rate);
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        long frames = ov_read_float(&vf, &pcm, 4096, &section);
        if (frames == 0)
            break;
        if (frames == OV_HOLE)
            continue; // a gap in the data: skip it, as players do
        if (frames < 0)
            return R::Fail("OGG decode failed: corrupt stream");
        // An Ogg file may chain several streams, each with its own header, so the format is
        // checked for the section this block came from.
        vorbis_info* now = ov_info(&vf, section);
        if (!now || now->channels != out.channels || now->rate != out.frequency)
            return R::Fail("OGG decode failed: format changes within the stream");
        // frames counts per channel, so 4096 stereo frames add 8192 samples.
        if (static_cast<int64_t>(out.samples.size()) + frames * out.channels > kMaxDecodedSamples)
            return R::Fail("OGG decode failed: stream too long");
        size_t old = out.samples.size();
        out.samples.resize(old + static_cast<size_t>(frames) * out.channels);
        // The decoder returns one array per channel; the loop interleaves them, so stereo becomes
        // L0, R0, L1, R1.
        float* dst = out.samples.data() + old;
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < out.channels; ++c)
                *dst++ = pcm[c][f];
    }
    if (out.samples.empty())
        return R::Fail("OGG decode failed: no audio");
    return out;
}

} // namespace engine
