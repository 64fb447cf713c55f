/*
 * Turns MP3 bytes held in memory into interleaved 16-bit samples. Decode first checks the opening
 * bytes, then gives mpg123 a reader over the caller's span, settles the output format and pulls
 * blocks until the stream ends. Every failure returns a message instead of partial sound. The span
 * must stay valid for the whole call, because the reader points into it rather than copying it.
 */
#include "engine/media/Mp3Decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/types.h>

namespace engine {

namespace {
    // The bytes being decoded, read through mpg123's replaced reader so that
    // it can seek (which it needs to read the Info tag's exact length).
    struct MemoryStream {
        std::span<const uint8_t> bytes;
        // Stays between 0 and bytes.size(), which keeps the subtraction in ReadFn from wrapping.
        size_t pos = 0;
    };

    // Copies at most what is left and returns that count; 0 tells mpg123 that the input has ended.
    mpg123_ssize_t ReadFn(void* handle, void* buffer, size_t count)
    {
        auto* s = static_cast<MemoryStream*>(handle);
        size_t n = std::min(count, s->bytes.size() - s->pos);
        std::memcpy(buffer, s->bytes.data() + s->pos, n);
        s->pos += n;
        return static_cast<mpg123_ssize_t>(n);
    }

    off_t SeekFn(void* handle, off_t offset, int whence)
    {
        auto* s = static_cast<MemoryStream*>(handle);
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(s->pos) : static_cast<int64_t>(s->bytes.size());
        int64_t target = base + static_cast<int64_t>(offset);
        // A target equal to the size is allowed, as that is the end position. A refused seek
        // leaves pos unchanged.
        if (target < 0 || target > static_cast<int64_t>(s->bytes.size()))
            return -1;
        s->pos = static_cast<size_t>(target);
        return static_cast<off_t>(target);
    }

    // Owns the decoder handle, so each early return in Decode closes and frees it.
    struct Handle {
        mpg123_handle* mh = nullptr;
        ~Handle()
        {
            if (mh) {
                mpg123_close(mh);
                mpg123_delete(mh);
            }
        }
    };

    // Takes the text from the handle when there is one; err matters only when mpg123_new gave no
    // handle.
    std::string DecoderError(mpg123_handle* mh, int err)
    {
        const char* text = mh ? mpg123_strerror(mh) : mpg123_plain_strerror(err);
        return std::string("MP3 decode failed: ") + (text ? text : "unknown error");
    }

    // Returns the whole length of a leading ID3v2 tag, or 0 without one. The size is stored with 7
    // bits in each byte: 00 00 02 01 gives 2 * 128 + 1 = 257, plus the 10-byte header makes 267,
    // and a footer flag adds 10 more.
    size_t Id3v2Size(std::span<const uint8_t> b)
    {
        if (b.size() < 10 || std::memcmp(b.data(), "ID3", 3) != 0)
            return 0;
        size_t size = (static_cast<size_t>(b[6] & 0x7F) << 21) | (static_cast<size_t>(b[7] & 0x7F) << 14)
            | (static_cast<size_t>(b[8] & 0x7F) << 7) | static_cast<size_t>(b[9] & 0x7F);
        return 10 + size + ((b[5] & 0x10) ? 10 : 0);
    }
}

bool Mp3Decoder::LooksLikeMp3(std::span<const uint8_t> bytes)
{
    size_t start = Id3v2Size(bytes);
    if (start > 0)
        return true; // the frames follow the tag; mpg123 finds them
    if (bytes.size() < 4)
        return false;
    // Frame sync, a defined MPEG version and layer, a usable bitrate and rate.
    uint8_t b1 = bytes[1], b2 = bytes[2];
    // For example, FF FB 90 passes: the sync bits are set, the version bits are 3, the layer bits
    // 1, the bitrate index 9 and the rate index 0. Only the very start is tested, so a frame
    // further in does not count.
    return bytes[0] == 0xFF && (b1 & 0xE0) == 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0 && (b2 >> 4) != 0xF
        && ((b2 >> 2) & 3) != 3;
}

Result<Pcm16Buffer> Mp3Decoder::Decode(std::span<const uint8_t> bytes)
{
    using R = Result<Pcm16Buffer>;
    if (!LooksLikeMp3(bytes))
        return R::Fail("MP3 decode failed: not an MP3 stream");

    static std::once_flag initOnce;
    // Decodes may start on several threads; call_once makes the later ones wait until the library
    // is ready.
    std::call_once(initOnce, [] { mpg123_init(); });

    int err = MPG123_OK;
    Handle h;
    h.mh = mpg123_new(nullptr, &err);
    if (!h.mh)
        return R::Fail(DecoderError(nullptr, err));
    mpg123_param(h.mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Always 16-bit, at the stream's own rate and channel count.
    mpg123_format_none(h.mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // Signed 16-bit is the only encoding allowed, and the memcpy into int16_t samples below
    // depends on it.
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h.mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    MemoryStream stream { bytes, 0 };
    if (mpg123_replace_reader_handle(h.mh, ReadFn, SeekFn, nullptr) != MPG123_OK
        || mpg123_open_handle(h.mh, &stream) != MPG123_OK)
        return R::Fail(DecoderError(h.mh, err));

    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h.mh, &rate, &channels, &encoding) != MPG123_OK)
        return R::Fail(DecoderError(h.mh, err));
    if (channels < 1 || channels > 2 || rate <= 0 || encoding != MPG123_ENC_SIGNED_16)
        return R::Fail("MP3 decode failed: unexpected output format");

    // With an Info tag the exact length is known, and a stream cut short of it
    // was damaged in transfer or storage.
    long encoderDelay = -1;
    // encoderDelay stays negative when the stream carries no such information. The length could
    // then be a mere estimate, so it is not used to judge truncation.
    mpg123_getstate(h.mh, MPG123_ENC_DELAY, &encoderDelay, nullptr);
    off_t announced = encoderDelay >= 0 ? mpg123_length(h.mh) : off_t(-1);

    Pcm16Buffer out;
    out.channels = channels;
    out.frequency = static_cast<int>(rate);
    // The announced length comes from the file, so it is checked against the limit before memory
    // is reserved for it. It counts samples per channel: 44100 in stereo reserves 88200 values.
    if (announced > 0 && static_cast<int64_t>(announced) * channels <= kMaxDecodedSamples)
        out.samples.reserve(static_cast<size_t>(announced) * channels);
    std::vector<unsigned char> buffer(32768);
    for (;;) {
        size_t done = 0;
        int rc = mpg123_read(h.mh, buffer.data(), buffer.size(), &done);
        // The data is stored before rc is examined, since a call that reports the end or another
        // status may also have delivered bytes.
        if (done > 0) {
            size_t count = done / sizeof(int16_t);
            if (static_cast<int64_t>(out.samples.size() + count) > kMaxDecodedSamples)
                return R::Fail("MP3 decode failed: stream too long");
            size_t old = out.samples.size();
            out.samples.resize(old + count);
            std::memcpy(out.samples.data() + old, buffer.data(), count * sizeof(int16_t));
        }
        if (rc == MPG123_DONE)
            break;
        // This status alone is no error: decoding goes on if rate and channels are still those the
        // buffer was labelled with. One buffer cannot hold two formats.
        if (rc == MPG123_NEW_FORMAT) {
            long r2 = 0;
            int c2 = 0, e2 = 0;
            mpg123_getformat(h.mh, &r2, &c2, &e2);
            if (r2 != rate || c2 != channels)
                return R::Fail("MP3 decode failed: format changes within the stream");
            continue;
        }
        if (rc != MPG123_OK)
            return R::Fail(DecoderError(h.mh, rc));
    }
    if (out.samples.empty())
        return R::Fail("MP3 decode failed: no audio frames");
    // With 44100 announced and 40000 decoded, the decode fails. Without an announced length this
    // test is skipped.
    if (announced > 0 && out.Frames() < static_cast<int64_t>(announced))
        return R::Fail("MP3 decode failed: stream truncated (" + std::to_string(out.Frames()) + " of "
            + std::to_string(static_cast<int64_t>(announced)) + " samples)");
    return out;
}

} // namespace engine
